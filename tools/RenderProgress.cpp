// SPDX-License-Identifier: GPL-3.0-or-later
// "\r" and the terminal's erase-to-end-of-line keep it to one line.
#include "RenderProgress.h"

#include "TickRenderer.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Shows on standard error how far a render has come, and estimates its number of ticks from the
// file's stated length. The estimate serves as the total for percent and time left; at 0 the line
// only counts ticks. Update draws and Clear erases, sharing a flag so that nothing is erased
// unless a line stands.
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

// Minutes are not carried into hours: 3725 seconds give "62:05".
std::string MinutesSeconds(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

} // namespace

// FLast begins at the start time, so a run shorter than the redraw interval draws nothing.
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
  // The total is an estimate, so a run that passes it falls back to the plain count instead of
  // showing over 100%.
  if (FTotal > 0 && ticksDone <= FTotal) {
    // Assumes an even pace: 200 of 1000 ticks in 10 seconds leave 10 x 800 / 200 = 40 seconds.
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

long EstimateTicks(const std::string& path, long limitMs) {
  AVFormatContext* probe = nullptr;
  // The prefix keeps FFmpeg from reading a name with a colon as another protocol.
  const std::string url = "file:" + path;
  long ticks = 0;
  if (avformat_open_input(&probe, url.c_str(), nullptr, nullptr) == 0) {
    if (probe->duration == AV_NOPTS_VALUE)
      avformat_find_stream_info(probe, nullptr);
    // The sound's own length in frames where the container states it, as
    // the decoder will give them; the container's length in time otherwise.
    const int index = av_find_best_stream(probe, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVStream* stream = index >= 0 ? probe->streams[index] : nullptr;
    std::int64_t frames = -1;
    if (stream && stream->duration != AV_NOPTS_VALUE && stream->codecpar->sample_rate > 0) {
      const std::int64_t own = av_rescale_q(stream->duration, stream->time_base,
                                            AVRational{1, stream->codecpar->sample_rate});
      frames = av_rescale_rnd(own, TickRenderer::kRate, stream->codecpar->sample_rate,
                              AV_ROUND_NEAR_INF);
    } else if (probe->duration != AV_NOPTS_VALUE) {
      frames = av_rescale(probe->duration, TickRenderer::kRate, AV_TIME_BASE);
    }
    if (frames > 0)
      ticks = TickRenderer::TicksFor(frames);
    avformat_close_input(&probe);
  }
  // The tick at 0 adds one: with 40 ms ticks, a limit of 100 keeps 0, 40 and 80, so three.
  const long limited = limitMs / TickRenderer::kTickMs + 1;
  if (limitMs >= 0 && (ticks == 0 || limited < ticks))
    ticks = limited;
  return ticks;
}
