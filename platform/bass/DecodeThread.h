// SPDX-License-Identifier: GPL-3.0-or-later
// The library's own decoding thread: reads a FrameSource block by block into
// a FrameQueue, keeping the queue full, until the source ends or the thread
// is stopped. Once the queue is full it sleeps until a batch of frames has
// been taken, so it wakes once for a few of the server's requests rather than
// for each. Says once when the source has skipped damaged frames.
#pragma once

#include <string>
#include <thread>
#include <vector>

class FrameQueue;
class FrameSource;

class DecodeThread {
public:
  static constexpr std::size_t kBlockFrames = 2048; // frames decoded per read

  // All three must outlive the thread; name is the file's, for the user.
  // toldDamage is the stream's, not the thread's: a seek starts another
  // thread, and the note is said once a stream. batchFrames: the room the
  // full queue must have before the thread decodes again.
  DecodeThread(FrameSource& source, FrameQueue& queue, std::string name, bool& toldDamage,
               std::size_t batchFrames);
  // Closes the queue and joins.
  ~DecodeThread();
  DecodeThread(const DecodeThread&) = delete;
  DecodeThread& operator=(const DecodeThread&) = delete;

private:
  void Run();

  FrameSource& FSource;
  FrameQueue& FQueue;
  const std::string FName;
  bool& FToldDamage;
  const std::size_t FBatchFrames;
  std::vector<float> FBlock; // kBlockFrames frames
  std::thread FThread;
};
