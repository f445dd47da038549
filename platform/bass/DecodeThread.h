// SPDX-License-Identifier: GPL-3.0-or-later
// The library's own decoding thread: reads a FrameSource block by block into
// a FrameQueue, keeping the queue full, until the source ends or the thread
// is stopped.
#pragma once

#include <thread>
#include <vector>

class FrameQueue;
class FrameSource;

class DecodeThread {
public:
  static constexpr std::size_t kBlockFrames = 2048; // frames decoded per read

  // Both must outlive the thread.
  DecodeThread(FrameSource& source, FrameQueue& queue);
  // Closes the queue and joins.
  ~DecodeThread();
  DecodeThread(const DecodeThread&) = delete;
  DecodeThread& operator=(const DecodeThread&) = delete;

private:
  void Run();

  FrameSource& FSource;
  FrameQueue& FQueue;
  std::vector<float> FBlock; // kBlockFrames frames
  std::thread FThread;
};
