// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render: the player's meter pipeline run over a file without a
// display or sound server, writing band levels as CSV, frames as PNGs and a
// video of the frames with the file's sound, all from one decode.
// Nothing is written before the outputs are known not to clash with the input,
// each other or an earlier run's frames; the first write that fails ends the
// run with status 1. Every file appears only when whole: an interrupted or
// failed run leaves no temporary and no cut file.
#include "Background.h"
#include "FfmpegLog.h"
#include "FrameName.h"
#include "FrameSource.h"
#include "LevelsCsv.h"
#include "MeterPicture.h"
#include "MeterSettings.h"
#include "OutputClash.h"
#include "PicturePng.h"
#include "RenderArguments.h"
#include "RenderProgress.h"
#include "SayFailure.h"
#include "TemporaryFile.h"
#include "TickRenderer.h"
#include "Title.h"
#include "ToolkitMessages.h"
#include "VideoEncoder.h"
#include "VideoFormat.h"
#include "WholeFile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

// A video shows one picture a tick: its frame rate is the meter's tick.
static_assert(VideoEncoder::kFramesPerSecond * TickRenderer::kTickMs == 1000,
              "one video picture a meter tick");

// The picture an output shows: on a canvas, the background and the title
// around the meter; without one, the meter scaled by --scale or by
// defaultScale, with even sides where evenSides asks. Null, with error set,
// when the layout does not fit or the background cannot be read.
std::optional<MeterPicture> MakePicture(const RenderArguments& args, bool evenSides,
                                        int defaultScale, std::string& error) {
  const std::string title = !args.Canvas ? std::string()
                            : args.Title ? *args.Title
                                         : TitleFromTags(args.AudioFile);
  const int scale = args.Scale > 0 ? args.Scale : args.Canvas ? 0 : defaultScale;
  const auto layout = LayOutPicture(args.Canvas, scale, !title.empty(), evenSides, kMeterWidth,
                                    kMeterHeight, error);
  if (!layout)
    return std::nullopt;
  Raster backdrop(layout->Width, layout->Height);
  if (args.Canvas) {
    std::string why;
    if (!PaintBackground(args.Background.value_or(BackgroundChoice()), args.AudioFile, backdrop,
                         why)) {
      error = "--background " + args.Background->ImagePath + ": " + why;
      return std::nullopt;
    }
    if (!DrawTitle(title, layout->TitleY, layout->TitleHeight, backdrop, error))
      return std::nullopt;
  }
  return MeterPicture(*layout, std::move(backdrop));
}

int Fail(const std::string& file, const std::string& reason) {
  SayFailure(file + ": " + reason);
  return 1;
}

int BadArguments(const std::string& error) {
  SayFailure(error);
  std::fprintf(stderr, "%s\n", kRenderUsage);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  SetProgramName("spectrum-render");
  std::string error;
  const auto args = ParseRenderArguments(argc, argv, error);
  if (!args)
    return BadArguments(error);
  if (args->Help)
    return PrintAnswer(std::string(kRenderUsage) + "\n" + kRenderHelp + "\n");
  if (args->Version)
    return PrintAnswer("spectrum-render " SPECTRUM_VERSION "\n");
  const std::string clash =
      FindOutputClash(args->AudioFile, args->LevelsFile, args->FramesDir, args->VideoFile);
  if (!clash.empty())
    return BadArguments(clash);

  CaptureFfmpegLog();
  // What fails is said in the renderer's one line, not in Qt's notes.
  DropToolkitMessages();
  // The pictures, made before anything is written: a background or a scale
  // that cannot be used is a bad argument. On a canvas the frames are the
  // video's pictures.
  const VideoFormat* format = args->VideoFile.empty() ? nullptr : FindVideoFormat(args->VideoFile);
  std::optional<MeterPicture> videoPicture, framesPicture;
  if (format && !(videoPicture = MakePicture(*args, format->Subsampled, kVideoScale, error)))
    return BadArguments(error);
  if (!args->FramesDir.empty() && !(args->Canvas && videoPicture) &&
      !(framesPicture = MakePicture(*args, false, 1, error)))
    return BadArguments(error);
  MeterPicture* const frames = framesPicture  ? &*framesPicture
                               : videoPicture ? &*videoPicture
                                              : nullptr;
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
    settings.Format = format;
    settings.Picture = &*videoPicture;
    settings.SoundRate = TickRenderer::kRate;
    video = VideoEncoder::Create(args->VideoFile, settings, error);
    if (!video)
      return Fail(args->VideoFile, error);
  }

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
    // What a tick reads is heard while the picture before it shows, so the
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
      const QByteArray png = EncodePicturePng(frames->Compose(renderer.Picture()));
      if (png.isEmpty())
        return stop(path, "cannot encode the picture as PNG");
      if (!WriteWholeFile(path, png.constData(), static_cast<std::size_t>(png.size()), error))
        return stop(path, error);
    }
    if (video && !video->AddMeter(renderer.Picture()))
      return stop(args->VideoFile, video->Error());
  }
  progress.Clear();
  // The video first: the CSV is committed only once the video is whole too.
  if (video && !video->Finish())
    return stop(args->VideoFile, video->Error());
  if (!csv.Close())
    return stop(levelsName, csv.Error());
  if (source->SkippedDamage())
    SayFailure(args->AudioFile + ": " + FrameSource::kSkippedDamageNote);
  return 0;
}
