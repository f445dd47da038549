// SPDX-License-Identifier: GPL-3.0-or-later
// "\r" and the terminal's erase-to-end-of-line keep it to one line.
#include "RenderProgress.h"

#include <cstdio>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Draws a progress line on standard error and estimates the tick total it is measured against.
// Update draws over the previous line, at most once per interval, and Clear erases it, also on
// destruction. FDrawn joins the two, so nothing is erased unless a line was drawn.
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

std::string MinutesSeconds(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

} // namespace

// FLast starts at FStart, so a run shorter than the interval draws nothing.
RenderProgress::RenderProgress(long totalTicks)
    : FShown(::isatty(STDERR_FILENO) == 1), FTotal(totalTicks), FStart(Clock::now()),
      FLast(FStart) {}

RenderProgress::~RenderProgress() {
  Clear();
}

void RenderProgress::Update(long ticksDone) {
  if (!FShown)
    return;
  const Clock::time_point now = Clock::now();
  if (now - FLast < kRedrawInterval)
    return;
  FLast = now;
  const double elapsed = std::chrono::duration<double>(now - FStart).count();
  std::string line = "\r";
  // The total is an estimate; once the run passes it, the line goes on without percent or time
  // left.
  if (FTotal > 0 && ticksDone <= FTotal) {
    // Assumes a steady pace: 100 of 400 ticks in 5 seconds leave 5 * 300 / 100 = 15.
    const long left =
        ticksDone > 0 ? static_cast<long>(elapsed * (FTotal - ticksDone) / ticksDone) : 0;
    char text[96];
    std::snprintf(text, sizeof text, "%3ld%%  tick %ld of %ld  ", ticksDone * 100 / FTotal,
                  ticksDone, FTotal);
    line += text + MinutesSeconds(static_cast<long>(elapsed)) + " elapsed  " +
            MinutesSeconds(left) + " left";
  } else {
    line += "tick " + std::to_string(ticksDone) + "  " +
            MinutesSeconds(static_cast<long>(elapsed)) + " elapsed";
  }
  line += "\033[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  FDrawn = true;
}

void RenderProgress::Clear() {
  if (!FDrawn)
    return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  FDrawn = false;
}

long EstimateTicks(const std::string& path, long tickMs, long limitMs) {
  AVFormatContext* probe = nullptr;
  const std::string url = "file:" + path;
  long ticks = 0;
  if (avformat_open_input(&probe, url.c_str(), nullptr, nullptr) == 0) {
    // The streams are read only when opening gave no length.
    if (probe->duration == AV_NOPTS_VALUE)
      avformat_find_stream_info(probe, nullptr);
    if (probe->duration != AV_NOPTS_VALUE && probe->duration > 0) {
      long ms = static_cast<long>(probe->duration / 1000);
      // Rounds up, then adds the tick at time 0: 1000 ms with 40 ms ticks gives (1000 + 46 + 39) /
      // 40 + 1 = 28.
      ticks = (ms + 2048 * 1000 / 44100 + tickMs - 1) / tickMs + 1;
    }
    avformat_close_input(&probe);
  }
  // A limit lowers the estimate or stands in for an unknown one: 100 ms keeps ticks 0, 40 and 80,
  // so 3.
  if (limitMs >= 0 && (ticks == 0 || limitMs / tickMs + 1 < ticks))
    ticks = limitMs / tickMs + 1;
  return ticks;
}
