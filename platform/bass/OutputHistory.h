// SPDX-License-Identifier: GPL-3.0-or-later
// The mono mix of everything handed to the sound server, kept by absolute
// frame position (frame 0 is the first frame of the stream) for the last
// capacity frames; the FFT request reads its window from here.
//
// Threads: the server's write callback appends; the caller's thread copies
// windows out, and rewinds while no server stream appends. One mutex, held
// only to copy in or out; it is the last lock taken (see PlayingStream.h).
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
  [[nodiscard]] std::int64_t Written() const;
  // Forgets what was appended from position on (never what is no longer
  // kept), so the next Append lands there: for frames handed again.
  void Rewind(std::int64_t position);
  // Forgets everything: the next Append lands at position, and nothing
  // before it is kept (it reads as silence). For a seek.
  void Restart(std::int64_t position);

private:
  const std::size_t FCapacity; // frames kept
  std::vector<float> FRing;    // position p lives at p % FCapacity
  std::int64_t FWritten = 0;
  std::int64_t FKeptFrom = 0; // first position whose value is still in the ring
  mutable std::mutex FMutex;
};
