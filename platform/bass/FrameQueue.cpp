// SPDX-License-Identifier: GPL-3.0-or-later
// The ring between the decode thread and the server's write callback.
#include "FrameQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

FrameQueue::FrameQueue(std::size_t capacityFrames)
    : FCapacity(capacityFrames), FRing(capacityFrames * kChannels) {}

bool FrameQueue::WaitForRoom(std::size_t frames) {
  std::unique_lock lock(FMutex);
  FChanged.wait(lock, [&] { return FClosed || FCapacity - FCount >= std::min(frames, FCapacity); });
  return !FClosed;
}

std::size_t FrameQueue::Push(const float* frames, std::size_t count) {
  {
    std::lock_guard lock(FMutex);
    count = std::min(count, FCapacity - FCount);
    std::size_t tail = (FHead + FCount) % FCapacity;
    std::size_t first = std::min(count, FCapacity - tail);
    std::memcpy(&FRing[tail * kChannels], frames, first * kChannels * sizeof(float));
    std::memcpy(&FRing[0], frames + first * kChannels, (count - first) * kChannels * sizeof(float));
    FCount += count;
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
  {
    std::lock_guard lock(FMutex);
    count = std::min(count, FCount);
    std::size_t first = std::min(count, FCapacity - FHead);
    std::memcpy(out, &FRing[FHead * kChannels], first * kChannels * sizeof(float));
    std::memcpy(out + first * kChannels, &FRing[0], (count - first) * kChannels * sizeof(float));
    FHead = (FHead + count) % FCapacity;
    FCount -= count;
  }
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
                           [&] { return FEnded || FCount >= std::min(frames, FCapacity); });
}

void FrameQueue::Close() {
  {
    std::lock_guard lock(FMutex);
    FClosed = true;
  }
  FChanged.notify_all();
}
