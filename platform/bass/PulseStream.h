// SPDX-License-Identifier: GPL-3.0-or-later
// One stream on the sound server: frames (Frame.h) at the output rate. It
// knows nothing of decoding: its write callback asks a feed function for as
// many frames as the server wants and hands them over. It counts the frames
// handed, and from the latency the server reports tells which of them the
// listener hears now.
//
// Threads: the write and state callbacks (and so the feed function) run on
// the loop's thread with the loop locked; every other member takes the loop
// lock. FWritten is guarded by that lock, so a position read under it is
// consistent with the latency the server reported for the same frames.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <pulse/stream.h>

class PulseConnection;
class PulseLock;

class PulseStream {
public:
  // Buffering we ask the server for, ms; the heard position accounts for
  // whatever it grants. The larger, the less often the server itself wakes.
  static constexpr int kTargetLatencyMs = 1000;
  // How much room the server lets build up before it asks for more, ms: the
  // larger, the fewer wake-ups of our threads per second of playback. At
  // most a quarter of the target: at half, the server wakes far more often.
  // No larger, as the freeze check's quiet time follows it (kQuietMs). No
  // smaller either: PulseAudio hands back each shared-memory block libpulse
  // writes (64 KiB, 185 ms here) with a message of its own, so a refill
  // costs a wake-up a block whatever its size, and refills that fit one
  // block come more often without sparing any.
  static constexpr int kRefillMs = 250;
  static_assert(4 * kRefillMs <= kTargetLatencyMs);

  // Writes frames frames at out. Runs on the loop's thread with the loop
  // locked; must not block or allocate.
  using Feed = std::function<void(float* out, std::size_t frames)>;

  enum class State {
    Starting, // connected, the server has not run it yet
    Playing,
    Ended, // the server ended the stream (it has nowhere left to play)
    Lost,  // the connection to the server broke, or the stream did not connect
  };
  struct Position {
    std::int64_t heard; // while Playing: frames handed minus latency; else 0
    State state;
    // While Playing: the server has left a question unanswered for longer
    // than kStalledMs, so it runs no more (frozen). The heard position still
    // moves on then, by interpolation, until it has passed every frame
    // handed.
    bool stalled = false;
  };
  // Far longer than a running server takes to answer, even under heavy load
  // (under 80 ms seen with the machine's load average at 70), and a few of
  // the player's 40 ms ticks.
  static constexpr int kStalledMs = 140;
  // How late a running server's request for frames may come before it is
  // asked a question: PulseAudio asks every kRefillMs to the millisecond,
  // PipeWire on its graph's cycle (256 ms here, up to kRefillMs and a
  // 2048-frame cycle on a desktop), and a loaded machine adds some.
  static constexpr int kLateMs = 60;
  // While the stream plays, Where() asks the server a question once it has
  // said nothing for this long: neither asked for frames nor answered. A
  // server that asks for frames at the pace it granted is never asked at
  // all, and a freeze is told within kQuietMs + kStalledMs and two of the
  // caller's calls (530 ms at the player's 40 ms ticks). A corked stream is
  // asked for nothing, and asks nothing: its quiet time counts from when it
  // plays again.
  static constexpr int kQuietMs = kRefillMs + kLateMs;

  // The connection must outlive the stream; feed is called until the stream
  // is destroyed.
  PulseStream(PulseConnection& connection, int rate, Feed feed);
  // Disconnects without waiting for the server; no callback runs afterwards.
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  // Connects the stream, named mediaName in the desktop's mixer, and waits
  // (bounded) until the server runs it. False with a reason otherwise.
  // Should the server end a running stream later, one line says so.
  [[nodiscard]] bool Start(const std::string& mediaName, std::string& error);
  // Connects the stream without waiting: Where() says Starting until the
  // server runs it. False when the server refused it at once.
  [[nodiscard]] bool StartNoWait(const std::string& mediaName);
  // The connection's Generation() when the stream connected.
  unsigned Generation() const { return FGeneration; }
  // Frames count from the stream's first frame handed to the server. Asks
  // the server a question when it has been quiet for kQuietMs while playing.
  [[nodiscard]] Position Where();
  // What the server itself reports as played (its interpolated clock),
  // frames; -1 while it has reported nothing.
  [[nodiscard]] std::int64_t ServerPlayedFrames();
  // Corked, the server holds the stream where it is: it plays nothing, asks
  // for nothing, and the heard position stands still, to go on from the
  // same frame when uncorked. Before Start, the stream starts so. A corked
  // stream is quiet by design and never counts as stalled.
  void SetCorked(bool corked);
  // How many questions Where() has asked the server so far.
  [[nodiscard]] unsigned QuestionsAsked();

private:
  [[nodiscard]] bool Connect(const PulseLock& held, const std::string& mediaName,
                             std::string& error);
  // With the loop locked, while READY: sends the server a question when it
  // has been quiet for kQuietMs while not corked, and returns
  // Position::stalled: whether the question sent has gone unanswered for
  // longer than kStalledMs.
  [[nodiscard]] bool AskQuietServer();
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
  static void OnState(pa_stream* stream, void* self);
  void Write(std::size_t bytes);

  PulseConnection& FConnection;
  const int FRate; // Hz
  const Feed FFeed;
  pa_stream* FStream = nullptr;
  std::string FMediaName;
  unsigned FGeneration = 0;
  bool FRunning = false;     // READY now; guarded by the loop lock
  bool FCorked = false;      // as last asked; guarded by the loop lock
  std::int64_t FWritten = 0; // frames handed to the server
  // Where()'s question to the server, until it is answered, and when it
  // went out; guarded by the loop lock.
  pa_operation* FAsked = nullptr;
  std::chrono::steady_clock::time_point FAskedAt;
  unsigned FQuestions = 0;
  // When the server last asked for frames or answered; guarded by the loop
  // lock.
  std::chrono::steady_clock::time_point FHeardFromAt;
};
