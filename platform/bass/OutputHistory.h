// SPDX-License-Identifier: GPL-3.0-or-later
// The mono mix of everything handed to the sound server, kept by absolute
// frame position (frame 0 is the first frame of the stream) for the last
// capacity frames; the FFT request reads its window from here.
//
// Threads: the server's write callback appends; the caller's thread copies
// windows out. One mutex, held only to copy in or out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class OutputHistory {
public:
  explicit OutputHistory(std::size_t capacityFrames);

  // Appends frames mono samples at position Written().
  void Append(const float* mono, std::size_t frames);
  // out[i] := sample at position end - frames + i, or 0 where that position
  // is before 0, not yet written, or no longer kept.
  void CopyWindow(std::int64_t end, float* out, std::size_t frames) const;
  // Frames appended so far.
  std::int64_t Written() const;

private:
  const std::size_t FCapacity; // frames kept
  std::vector<float> FRing;    // position p lives at p % FCapacity
  std::int64_t FWritten = 0;
  mutable std::mutex FMutex;
};
