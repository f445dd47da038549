// SPDX-License-Identifier: GPL-3.0-or-later
// A ring indexed by absolute position; positions it cannot answer for read as
// silence.
#include "OutputHistory.h"

#include <algorithm>
#include <cstring>

// Readable positions run from FKeptFrom up to, but not including, FWritten, and span at most
// FCapacity. Append pushes these ends forward, Rewind and Restart set them back or anew, and
// CopyWindow copies only between them. capacityFrames must be above zero, since positions are
// taken modulo it.
OutputHistory::OutputHistory(std::size_t capacityFrames)
    : FCapacity(capacityFrames), FRing(capacityFrames) {}

void OutputHistory::Append(const float* mono, std::size_t frames) {
  std::lock_guard lock(FMutex);
  if (frames > FCapacity) {
    // The skipped frames still count as written, so later positions stay right.
    FWritten += static_cast<std::int64_t>(frames - FCapacity);
    mono += frames - FCapacity;
    frames = FCapacity;
  }
  std::size_t at = static_cast<std::size_t>(FWritten % static_cast<std::int64_t>(FCapacity));
  // Splits the copy where the ring wraps: with capacity 4, FWritten 6 and 3 frames, two go to
  // slots 2 and 3, one to slot 0.
  std::size_t first = std::min(frames, FCapacity - at);
  std::memcpy(&FRing[at], mono, first * sizeof(float));
  std::memcpy(&FRing[0], mono + first, (frames - first) * sizeof(float));
  FWritten += static_cast<std::int64_t>(frames);
  // After a Rewind the difference can fall below FKeptFrom, whose older slots are already
  // overwritten; max keeps them unreadable.
  FKeptFrom = std::max(FKeptFrom, FWritten - static_cast<std::int64_t>(FCapacity));
}

void OutputHistory::CopyWindow(std::int64_t end, float* out, std::size_t frames) const {
  const std::int64_t begin = end - static_cast<std::int64_t>(frames);
  std::lock_guard lock(FMutex);
  const std::int64_t from = std::max(begin, FKeptFrom);
  const std::int64_t to = std::min(end, FWritten);
  // With no overlap, the fills below would get lengths outside the window.
  if (to <= from) {
    std::fill(out, out + frames, 0.0f);
    return;
  }
  std::fill(out, out + (from - begin), 0.0f);
  const std::int64_t capacity = static_cast<std::int64_t>(FCapacity);
  for (std::int64_t p = from; p < to;) {
    std::size_t at = static_cast<std::size_t>(p % capacity);
    std::size_t run = static_cast<std::size_t>(
        std::min<std::int64_t>(to - p, capacity - static_cast<std::int64_t>(at)));
    std::memcpy(out + (p - begin), &FRing[at], run * sizeof(float));
    p += static_cast<std::int64_t>(run);
  }
  std::fill(out + (to - begin), out + frames, 0.0f);
}

std::int64_t OutputHistory::Written() const {
  std::lock_guard lock(FMutex);
  return FWritten;
}

void OutputHistory::Rewind(std::int64_t position) {
  std::lock_guard lock(FMutex);
  // A position ahead of FWritten changes nothing.
  FWritten = std::clamp(position, FKeptFrom, FWritten);
}

void OutputHistory::Restart(std::int64_t position) {
  std::lock_guard lock(FMutex);
  FWritten = FKeptFrom = position;
}
