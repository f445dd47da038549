// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render: the player's meter pipeline run over a file without a
// display or sound server, writing band levels as CSV and frames as PNGs.
#include "FramePng.h"
#include "FrameSource.h"
#include "LevelsCsv.h"
#include "RenderArguments.h"
#include "TickRenderer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int Fail(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "spectrum-render: %s: %s\n", file.c_str(), reason.c_str());
  return 1;
}

std::string FramePath(const std::string& dir, long tick) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05ld.png", tick);
  return (std::filesystem::path(dir) / name).string();
}

} // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto args = ParseRenderArguments(argc, argv, error);
  if (!args) {
    std::fprintf(stderr, "spectrum-render: %s\n%s\n", error.c_str(), kRenderUsage);
    return 2;
  }
  if (args->Help) {
    std::puts(kRenderUsage);
    return 0;
  }

  auto source = FrameSource::OpenFile(args->AudioFile, TickRenderer::kRate, error);
  if (!source)
    return Fail(args->AudioFile, error);
  LevelsCsv csv;
  if (!args->LevelsFile.empty() && !csv.Open(args->LevelsFile))
    return Fail(args->LevelsFile, std::strerror(errno));
  if (!args->FramesDir.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(args->FramesDir, failed);
    if (failed)
      return Fail(args->FramesDir, failed.message());
  }

  TickRenderer renderer(*source, !args->FramesDir.empty());
  while (renderer.Next()) {
    const long tick = renderer.Tick();
    if (args->LimitUs >= 0 && tick * TickRenderer::kTickMs * 1000 > args->LimitUs)
      break;
    if (!args->LevelsFile.empty())
      csv.Row(tick, tick * TickRenderer::kTickMs, renderer.Levels().data(), kBandCount);
    if (!args->FramesDir.empty() &&
        !WriteFramePng(renderer.Frame(), FramePath(args->FramesDir, tick)))
      return Fail(FramePath(args->FramesDir, tick), "cannot write");
  }
  if (!csv.Close())
    return Fail(args->LevelsFile, "cannot write");
  return 0;
}
