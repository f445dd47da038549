// SPDX-License-Identifier: GPL-3.0-or-later
// Stereo frames decoded ahead of the server's requests: a bounded ring sized
// once at construction.
//
// Threads: the decode thread pushes (and may wait for room); the server's
// write callback pops and never waits for the decoder. One mutex guards the
// ring and is held only to copy in or out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

class FrameQueue {
public:
  static constexpr std::size_t kChannels = 2;

  explicit FrameQueue(std::size_t capacityFrames);

  // Decode side. Waits until frames frames fit or the queue is closed; false
  // once closed.
  bool WaitForRoom(std::size_t frames);
  // Copies in at most the free room; returns the frames taken.
  std::size_t Push(const float* frames, std::size_t count);
  // No more frames will come.
  void MarkEnd();

  // Consumer side. Copies out up to count frames; returns how many.
  std::size_t Pop(float* out, std::size_t count);
  // The end is marked and every frame before it has been popped.
  bool Drained() const;
  // Waits up to timeoutMs until at least frames frames are queued or the end
  // is marked; returns whether that happened.
  bool WaitForFill(std::size_t frames, int timeoutMs);

  // Wakes and refuses the decode side, for shutting down.
  void Close();

private:
  const std::size_t FCapacity; // frames
  std::vector<float> FRing;    // FCapacity * kChannels samples
  std::size_t FHead = 0;       // next frame to pop, 0..FCapacity-1
  std::size_t FCount = 0;      // frames queued
  bool FEnded = false;
  bool FClosed = false;
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
};
