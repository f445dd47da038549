// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render: the player's meter pipeline run over a file without a
// display or sound server, writing band levels as CSV, frames as PNGs and a
// video of the frames with the file's sound, all from one decode.
// Nothing is written before the outputs are known not to clash with the input,
// each other or an earlier run's frames; the first write that fails ends the
// run with status 1. Every file appears only when whole: an interrupted or
// failed run leaves no temporary and no cut file.
#include "FfmpegLog.h"
#include "FrameName.h"
#include "FramePng.h"
#include "FrameSource.h"
#include "LevelsCsv.h"
#include "MeterSettings.h"
#include "OneLine.h"
#include "OutputClash.h"
#include "RenderArguments.h"
#include "RenderProgress.h"
#include "ScaledFrame.h"
#include "TemporaryFile.h"
#include "TickRenderer.h"
#include "VideoEncoder.h"
#include "VideoFormat.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Every message is one line, whatever a name, an option or a reason holds.
void Say(const std::string& message) {
  const std::string line = "spectrum-render: " + OneLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int Fail(const std::string& file, const std::string& reason) {
  Say(file + ": " + reason);
  return 1;
}

int BadArguments(const std::string& error) {
  Say(error);
  std::fprintf(stderr, "%s\n", kRenderUsage);
  return 2;
}

// Standard output fails like any other output: --help > /dev/full is status 1.
int Print(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
    return Fail("standard output", errno != 0 ? std::strerror(errno) : "write error");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto args = ParseRenderArguments(argc, argv, error);
  if (!args)
    return BadArguments(error);
  if (args->Help)
    return Print(std::string(kRenderUsage) + "\n" + kRenderHelp + "\n");
  if (args->Version)
    return Print("spectrum-render " SPECTRUM_VERSION "\n");
  const std::string clash =
      FindOutputClash(args->AudioFile, args->LevelsFile, args->FramesDir, args->VideoFile);
  if (!clash.empty())
    return BadArguments(clash);

  CaptureFfmpegLog();
  RemoveTemporariesOnSignals();
  auto source = FrameSource::OpenFile(args->AudioFile, TickRenderer::kRate, error);
  if (!source)
    return Fail(args->AudioFile, error);
  if (!args->FramesDir.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(args->FramesDir, failed);
    if (failed)
      return Fail(args->FramesDir, failed.message());
  }
  const std::string levelsName =
      args->LevelsFile == kStandardOutputName ? "standard output" : args->LevelsFile;
  LevelsCsv csv;
  if (!args->LevelsFile.empty() && !csv.Open(args->LevelsFile))
    return Fail(levelsName, csv.Error());

  std::unique_ptr<VideoEncoder> video;
  if (!args->VideoFile.empty()) {
    VideoEncoder::Settings settings;
    settings.Format = FindVideoFormat(args->VideoFile);
    settings.FrameWidth = kMeterWidth;
    settings.FrameHeight = kMeterHeight;
    settings.Scale = args->Scale > 0 ? args->Scale : kVideoScale;
    settings.SoundRate = TickRenderer::kRate;
    video = VideoEncoder::Create(args->VideoFile, settings, error);
    if (!video)
      return Fail(args->VideoFile, error);
  }
  const int framesScale = args->Scale > 0 ? args->Scale : 1;
  Raster scaled(kMeterWidth * framesScale, kMeterHeight * framesScale);

  RenderProgress progress(EstimateTicks(
      args->AudioFile, args->LimitUs >= 0 ? static_cast<long>(args->LimitUs / 1000) : -1));
  // The message starts on a clean line; the outputs' temporaries go as main returns.
  const auto stop = [&](const std::string& file, const std::string& reason) {
    progress.Clear();
    return Fail(file, reason);
  };
  TickRenderer renderer(*source, !args->FramesDir.empty() || video);
  while (renderer.Next()) {
    const long tick = renderer.Tick();
    // What a tick reads is heard while the frame before it shows, so the
    // sound of the last frame kept comes with the first tick left out.
    if (video && !video->AddSound(renderer.Sound(), renderer.SoundFrames()))
      return stop(args->VideoFile, video->Error());
    if (args->LimitUs >= 0 && tick * TickRenderer::kTickMs * 1000 > args->LimitUs)
      break;
    progress.Update(tick + 1);
    if (!args->LevelsFile.empty() &&
        !csv.Row(tick, tick * TickRenderer::kTickMs, renderer.Levels().data(), kBandCount))
      return stop(levelsName, csv.Error());
    if (!args->FramesDir.empty()) {
      const std::string path = FramePath(args->FramesDir, tick);
      if (framesScale > 1)
        ScaleInto(renderer.Frame(), framesScale, scaled);
      const QByteArray png = EncodeFramePng(framesScale > 1 ? scaled : renderer.Frame());
      if (png.isEmpty())
        return stop(path, "cannot encode the frame as PNG");
      if (!WriteWholeFile(path, png.constData(), static_cast<std::size_t>(png.size()), error))
        return stop(path, error);
    }
    if (video && !video->AddFrame(renderer.Frame()))
      return stop(args->VideoFile, video->Error());
  }
  progress.Clear();
  // The video first: the CSV is committed only once the video is whole too.
  if (video && !video->Finish())
    return stop(args->VideoFile, video->Error());
  if (!csv.Close())
    return stop(levelsName, csv.Error());
  return 0;
}
