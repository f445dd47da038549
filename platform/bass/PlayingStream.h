// SPDX-License-Identifier: GPL-3.0-or-later
// One stream of the audio library, what a handle names: a decoded file and
// its whole life. A thread decodes it ahead into a queue; the feed hands the
// server's stream frames from the queue (silence once it runs dry) and keeps
// their mono mix in the history; the FFT request reads the window the
// listener hears now out of that history. When the file ends, when the FFT
// request starts failing, and when the stream starts again on a server that
// came back, are decided here, and so are pausing and seeking.
//
// Threads: the caller's thread makes every call. Feed runs on the loop's
// thread with the loop locked, for as long as FServer exists; FFed is
// touched there, and by the caller's thread only between one server stream
// and the next. FEnd is read by the caller too (atomic). The queue and the
// history guard themselves.
//
// Lock order: the loop lock, then the queue's or the history's own lock,
// each held only to copy in or out. Nothing here is called with either of
// the latter held, and the caller's thread holds none of them while it takes
// the loop lock.
#pragma once

#include "Analyser.h"
#include "FileTags.h"
#include "FrameQueue.h"
#include "OutputHistory.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DecodeThread;
class FrameSource;
class PulseStream;
class PulseConnection;

class PlayingStream {
public:
  // Longest wait for the decoder to fill the server's first request, ms.
  static constexpr int kPrefillTimeoutMs = 200;
  // A heard position that has not moved for longer than this, ms, is a
  // server playing nothing (a suspended sink): a few of the player's 40 ms
  // ticks. While the server runs, the position moves at every tick, under
  // heavy load too.
  static constexpr int kStillMs = 120;
  static constexpr int kHistorySeconds = 4; // kept beyond the FFT window, for the server's latency

  // mediaName is what the desktop's mixer shows for the stream.
  PlayingStream(std::unique_ptr<FrameSource> source, std::string mediaName, int rate);
  // Stops the server's stream first, then the decoder.
  ~PlayingStream();
  PlayingStream(const PlayingStream&) = delete;
  PlayingStream& operator=(const PlayingStream&) = delete;

  // Starts playing from the start; true at once when already playing. The
  // connection must outlive the stream.
  [[nodiscard]] bool Play(PulseConnection& connection, std::string& error);
  // Writes Analyser::kBins magnitudes of the Analyser::kSize frames that end
  // at the frame heard now: at the moment the caller's work stands for
  // (TickMoment.h), which for a tick handed on late lies back a little, but
  // never before the frame the last call found. Once the whole window lies
  // past the end, or the server ended the stream, writes zeros one last time
  // and is false from then on. While the server leaves a question
  // unanswered for PulseStream::kStalledMs (frozen), or the position heard
  // has not moved for kStillMs (a suspended sink), writes zeros. When the
  // server went away, writes zeros once and is false until a server is back
  // and plays the stream on from the frame last heard. False when never
  // played.
  [[nodiscard]] bool Fft(float* out);

  // Pauses (the server's stream corked: the listener hears nothing, the
  // meter gets zeros) or plays on from the same frame. False when not
  // playing: never played, or played out.
  [[nodiscard]] bool SetPaused(bool paused);
  // Plays on from frame (at the output rate; past the end: the end, which
  // then plays out as at the end of the file). What was queued is dropped,
  // decoding restarts at the new frame, and the FFT window holds what comes
  // before it in the file, as if it had been heard. Paused stays paused.
  // False with a reason when the server would not start the stream again
  // (it is then played on when a server is back, as after losing one).
  [[nodiscard]] bool Seek(std::int64_t frame, std::string& error);
  // The frame the listener hears now (at the output rate), within the file.
  [[nodiscard]] std::int64_t Position();
  // Frames at the output rate; -1 when the file does not say.
  std::int64_t Length() const;
  enum class Activity { Stopped, Playing, Paused };
  // Stopped: never played, or the file has played out.
  [[nodiscard]] Activity State();
  bool Finished() const { return FFinished; }

  const std::string& MediaName() const { return FMediaName; }
  // What the file's tags say it is, read once at open.
  const FileTags& Tags() const { return FTags; }
  // The stream on the server; null until played.
  PulseStream* ServerStream() const { return FServer.get(); }

private:
  static constexpr std::size_t kMixFrames = 512; // frames mixed to mono per step

  // The server's stream asks for frames: the queue's, then silence. Notes
  // the end of the file and keeps the mono mix of every frame handed.
  void Feed(float* out, std::size_t frames);
  // Appends the mono mix of count frames to the history, through FMono: from
  // Feed, or from Seek while nothing feeds.
  void KeepInHistory(const float* frames, std::size_t count);
  // Makes a new stream on the connection, fed again from the frame last
  // heard, without waiting for the server to run it.
  void Resume();
  // A stream on the connection, corked when paused; not started.
  std::unique_ptr<PulseStream> NewServerStream();
  // Starts the decode thread and waits (bounded) for the server's first request's worth.
  void StartDecoding();

  std::unique_ptr<FrameSource> FSource;
  const std::string FMediaName;
  const FileTags FTags;
  const int FRate; // Hz
  FrameQueue FQueue;
  OutputHistory FHistory;
  Analyser FAnalyser;
  std::vector<float> FWindow;         // Analyser::kSize mono frames, for Fft
  std::vector<float> FLead;           // Analyser::kSize frames, for Seek
  float FMono[kMixFrames];            // for KeepInHistory
  std::int64_t FFed = 0;              // frames handed to the server's streams
  std::atomic<std::int64_t> FEnd{-1}; // frame at which the file's frames ended, -1 while unknown
  // The caller's own: the frame FServer's frame 0 is, and the last frame heard.
  std::int64_t FBase = 0;
  std::int64_t FLastHeard = 0;
  std::chrono::steady_clock::time_point FHeardMovedAt; // when FLastHeard last changed
  bool FFinished = false;                              // the meter rests for good
  bool FLost = false;                                  // the meter rests until a server is back
  bool FPaused = false;
  // While paused: the frame the listener stopped at, or -1 for the server's
  // clock to tell (it stands once the server has corked the stream). A
  // stream started corked would let its clock run ahead a few ms.
  std::int64_t FPausedAt = -1;
  PulseConnection* FConnection = nullptr;
  bool FToldDamage = false; // the decoder said the file's frames were damaged (outlives it)
  std::unique_ptr<DecodeThread> FDecoder;
  std::unique_ptr<PulseStream> FServer; // last: it goes first
};
