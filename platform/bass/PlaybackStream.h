// SPDX-License-Identifier: GPL-3.0-or-later
// One stream on the sound server: 32-bit float stereo at the output rate.
// Its write callback takes frames from the FrameQueue (silence when the queue
// has none, which after the end of the file is what keeps the heard position
// moving), hands them to the server and appends their mono mix to the
// OutputHistory.
//
// Threads: the write and state callbacks run on the loop's thread with the
// loop locked; every other member takes the loop lock. FWritten and FEnd are
// guarded by that lock, so a position read under it is consistent with the
// latency the server reported for the same frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <pulse/stream.h>

class FrameQueue;
class OutputHistory;
class PulseConnection;

class PlaybackStream {
public:
  // Buffering we ask the server for, ms; the heard position accounts for
  // whatever it grants.
  static constexpr int kTargetLatencyMs = 200;
  // How much room the server lets build up before it asks for more, ms: the
  // larger, the fewer wake-ups of our threads per second of playback.
  static constexpr int kRefillMs = 50;

  struct Position {
    std::int64_t heard; // frame the listener hears now: frames handed minus latency
    std::int64_t end;   // frame at which the file's frames ended, -1 while unknown
    bool failed;        // the stream or the server connection broke
  };

  // All three must outlive the stream.
  PlaybackStream(PulseConnection& connection, FrameQueue& queue, OutputHistory& history, int rate);
  // Disconnects without waiting for the server; no callback runs afterwards.
  ~PlaybackStream();
  PlaybackStream(const PlaybackStream&) = delete;
  PlaybackStream& operator=(const PlaybackStream&) = delete;

  // Connects the stream, named mediaName in the desktop's mixer, and waits
  // (bounded) until the server runs it. False with a reason otherwise.
  // Should the server end a running stream later, one line says so.
  bool Start(const std::string& mediaName, std::string& error);
  Position Where();
  // What the server itself reports as played (its interpolated clock),
  // frames; -1 while it has reported nothing.
  std::int64_t ServerPlayedFrames();
  // Pauses the stream once nothing is left to hear.
  void Cork();

private:
  static constexpr std::size_t kMixFrames = 512; // frames mixed to mono per step

  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
  static void OnState(pa_stream* stream, void* self);
  void Write(std::size_t bytes);

  PulseConnection& FConnection;
  FrameQueue& FQueue;
  OutputHistory& FHistory;
  const int FRate; // Hz
  pa_stream* FStream = nullptr;
  std::string FMediaName;
  bool FRunning = false;     // reached READY; guarded by the loop lock
  std::int64_t FWritten = 0; // frames handed to the server
  std::int64_t FEnd = -1;
  float FMono[kMixFrames];
};
