// SPDX-License-Identifier: GPL-3.0-or-later
// The ring between the decode thread and the server's write callback.
#include "FrameQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

// Passes frames between two threads through a fixed ring: the waiting frames start at FHead, and
// popped ones still intact lie just behind it. Push writes after the waiting frames, Pop turns
// waiting frames into kept ones by moving FHead on, and Rewind moves it back. Both sides sleep on
// one condition variable, so every notification goes to all sleepers, and each rechecks its own
// condition.
FrameQueue::FrameQueue(std::size_t aheadFrames, std::size_t keptFrames)
    : FAhead(aheadFrames), FCapacity(aheadFrames + keptFrames), FRing(FCapacity * kFrameChannels) {}

// After a rewind FCount can exceed FAhead, where the unsigned subtraction would wrap: with FAhead
// 100 and FCount 130 the room is 0.
std::size_t FrameQueue::RoomLocked() const {
  return FCount < FAhead ? FAhead - FCount : 0;
}

bool FrameQueue::WaitForRoom(std::size_t frames, std::size_t wakeAt) {
  std::unique_lock lock(FMutex);
  if (FClosed || RoomLocked() >= std::min(frames, FAhead))
    return !FClosed;
  // Capped at FAhead because there is never more room than that; a larger target would sleep until
  // Close.
  FWakeAt = std::min(std::max(frames, wakeAt), FAhead);
  FChanged.wait(lock, [&] { return FClosed || RoomLocked() >= FWakeAt; });
  FWakeAt = 0;
  return !FClosed;
}

std::size_t FrameQueue::Push(const float* frames, std::size_t count) {
  {
    std::lock_guard lock(FMutex);
    count = std::min(count, RoomLocked());
    const std::size_t tail = (FHead + FCount) % FCapacity;
    // The copy splits where the ring ends: with capacity 10, tail 8 and count 5, two frames go to
    // the end and three to the start.
    const std::size_t first = std::min(count, FCapacity - tail);
    std::memcpy(&FRing[tail * kFrameChannels], frames, first * kFrameBytes);
    std::memcpy(&FRing[0], frames + first * kFrameChannels, (count - first) * kFrameBytes);
    FCount += count;
    FKept = std::min(FKept, FCapacity - FCount); // the oldest kept frames were overwritten
  }
  FChanged.notify_all();
  return count;
}

void FrameQueue::MarkEnd() {
  {
    std::lock_guard lock(FMutex);
    FEnded = true;
  }
  FChanged.notify_all();
}

std::size_t FrameQueue::Pop(float* out, std::size_t count) {
  bool wake = false;
  {
    std::lock_guard lock(FMutex);
    count = std::min(count, FCount);
    const std::size_t first = std::min(count, FCapacity - FHead);
    std::memcpy(out, &FRing[FHead * kFrameChannels], first * kFrameBytes);
    std::memcpy(out + first * kFrameChannels, &FRing[0], (count - first) * kFrameBytes);
    FHead = (FHead + count) % FCapacity;
    FCount -= count;
    FKept = std::min(FKept + count, FCapacity - FCount);
    // Only the decode side waits for room: woken only once its batch fits.
    wake = FWakeAt > 0 && RoomLocked() >= FWakeAt;
  }
  if (wake)
    FChanged.notify_all();
  return count;
}

bool FrameQueue::Drained() const {
  std::lock_guard lock(FMutex);
  return FEnded && FCount == 0;
}

bool FrameQueue::WaitForFill(std::size_t frames, int timeoutMs) {
  std::unique_lock lock(FMutex);
  return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return FEnded || FCount >= std::min(frames, FAhead); });
}

std::size_t FrameQueue::Rewind(std::size_t frames) {
  std::lock_guard lock(FMutex);
  frames = std::min(frames, FKept);
  // FCapacity is added first so the unsigned difference cannot go below zero: head 2, capacity 10
  // and 5 frames give 7.
  FHead = (FHead + FCapacity - frames) % FCapacity;
  FCount += frames;
  FKept -= frames;
  return frames;
}

void FrameQueue::Close() {
  {
    std::lock_guard lock(FMutex);
    FClosed = true;
  }
  FChanged.notify_all();
}

void FrameQueue::Reset() {
  std::lock_guard lock(FMutex);
  FHead = FCount = FKept = 0;
  FEnded = FClosed = false;
}
