// SPDX-License-Identifier: GPL-3.0-or-later
// One line on a terminal that says how far a long render has come: percent
// of the file, ticks done, time spent and time left. Written only while
// standard error is a terminal, so logs and pipes stay clean.
#pragma once

#include <chrono>
#include <string>

class RenderProgress {
public:
  // totalTicks: the ticks the run will make, or 0 when not known.
  explicit RenderProgress(long totalTicks);
  // Clears the line.
  ~RenderProgress();
  RenderProgress(const RenderProgress&) = delete;
  RenderProgress& operator=(const RenderProgress&) = delete;

  // ticksDone ticks are finished; redraws the line a few times a second.
  void Update(long ticksDone);
  // Removes the line, so a message after it starts on a clean line.
  void Clear();

private:
  using Clock = std::chrono::steady_clock;
  bool FShown;
  long FTotal;
  Clock::time_point FStart, FLast;
  bool FDrawn = false;
};

// The ticks a render of path will make (up to limitMs, unless -1), from its
// length as FFmpeg's probe finds it; 0 when it cannot tell. Only for
// showing progress.
long EstimateTicks(const std::string& path, long limitMs);
