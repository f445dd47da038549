// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render: the player's meter pipeline run over a file without a
// display or sound server, writing band levels as CSV and frames as PNGs.
// Nothing is written before the outputs are known not to clash with the input,
// each other or an earlier run's frames; the first write that fails ends the
// run with status 1. Every file appears only when whole: an interrupted or
// failed run leaves no temporary and no cut file.
#include "FrameName.h"
#include "FramePng.h"
#include "FrameSource.h"
#include "LevelsCsv.h"
#include "OneLine.h"
#include "OutputClash.h"
#include "RenderArguments.h"
#include "TemporaryFile.h"
#include "TickRenderer.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
  const std::string clash = FindOutputClash(args->AudioFile, args->LevelsFile, args->FramesDir);
  if (!clash.empty())
    return BadArguments(clash);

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

  TickRenderer renderer(*source, !args->FramesDir.empty());
  while (renderer.Next()) {
    const long tick = renderer.Tick();
    if (args->LimitUs >= 0 && tick * TickRenderer::kTickMs * 1000 > args->LimitUs)
      break;
    if (!args->LevelsFile.empty() &&
        !csv.Row(tick, tick * TickRenderer::kTickMs, renderer.Levels().data(), kBandCount))
      return Fail(levelsName, csv.Error());
    if (!args->FramesDir.empty()) {
      const std::string path = FramePath(args->FramesDir, tick);
      const QByteArray png = EncodeFramePng(renderer.Frame());
      if (png.isEmpty())
        return Fail(path, "cannot encode the frame as PNG");
      if (!WriteWholeFile(path, png.constData(), static_cast<std::size_t>(png.size()), error))
        return Fail(path, error);
    }
  }
  if (!csv.Close())
    return Fail(levelsName, csv.Error());
  return 0;
}
