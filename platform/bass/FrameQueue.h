// SPDX-License-Identifier: GPL-3.0-or-later
// Frames decoded ahead of the server's requests: a bounded ring sized once at
// construction. It also keeps the frames popped most recently, so that after
// losing the sound server the stream can hand again the frames the server
// took but the listener never heard (Rewind).
//
// Threads: the decode thread pushes (and may wait for room); the server's
// write callback pops and never waits for the decoder; the caller's thread
// rewinds and resets while no server stream pops. One mutex guards the ring and is held
// only to copy in or out; it is the last lock taken (see PlayingStream.h).
#pragma once

#include "Frame.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

class FrameQueue {
public:
  // aheadFrames: at most this many frames wait to be popped. keptFrames:
  // at least this many of the frames popped last stay for Rewind (more while
  // fewer wait).
  FrameQueue(std::size_t aheadFrames, std::size_t keptFrames = 0);

  // Decode side. Returns at once when frames frames fit; otherwise sleeps
  // until wakeAt frames fit (at least frames; at most all of the ahead part)
  // or the queue is closed, so that a decoder woken for a batch of blocks
  // sleeps through the pops that make less room. False once closed.
  [[nodiscard]] bool WaitForRoom(std::size_t frames, std::size_t wakeAt = 0);
  // Copies in at most the free room; returns the frames taken.
  [[nodiscard]] std::size_t Push(const float* frames, std::size_t count);
  // No more frames will come.
  void MarkEnd();

  // Consumer side. Copies out up to count frames; returns how many.
  [[nodiscard]] std::size_t Pop(float* out, std::size_t count);
  // The end is marked and every frame before it has been popped.
  [[nodiscard]] bool Drained() const;
  // Waits up to timeoutMs until at least frames frames are queued or the end
  // is marked; returns whether that happened.
  [[nodiscard]] bool WaitForFill(std::size_t frames, int timeoutMs);
  // Puts back the last frames popped frames, to be popped again; at most the
  // kept ones. Returns how many were put back.
  [[nodiscard]] std::size_t Rewind(std::size_t frames);

  // Wakes and refuses the decode side, for shutting down.
  void Close();
  // Empties the queue, kept frames included, and opens it again: for a
  // seek, while neither side runs.
  void Reset();

private:
  std::size_t RoomLocked() const;

  const std::size_t FAhead;    // frames that may wait to be popped
  const std::size_t FCapacity; // frames in the ring: waiting plus kept
  std::vector<float> FRing;    // FCapacity * kFrameChannels samples
  std::size_t FHead = 0;       // next frame to pop, 0..FCapacity-1
  std::size_t FCount = 0;      // frames waiting (after a rewind it may exceed FAhead)
  std::size_t FKept = 0;       // popped frames before FHead still intact
  std::size_t FWakeAt = 0;     // room the sleeping decode side waits for; 0 while none sleeps
  bool FEnded = false;
  bool FClosed = false;
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
};
