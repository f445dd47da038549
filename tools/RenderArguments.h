// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of spectrum-render:
//   spectrum-render [--levels FILE.csv|-] [--frames DIR] [--video OUT] [--scale N]
//                   [--canvas WxH|PRESET] [--background #rrggbb|IMAGE|cover] [--title TEXT]
//                   [--seconds S] [--] AUDIOFILE
#pragma once

#include "Background.h"
#include "PictureLayout.h"
#include "StandardOptions.h"

#include <optional>
#include <string>

struct RenderArguments : StandardOptions {
  std::string AudioFile;
  std::string LevelsFile; // empty: no CSV; kStandardOutputName: standard output
  std::string FramesDir;  // empty: no PNGs
  std::string VideoFile;  // empty: no video
  int Scale = 0;          // pixels a meter pixel becomes, 1..kMaxScale; 0: the output's default
  long long LimitUs = -1; // keep ticks at or before this many microseconds; -1: all
  std::optional<CanvasSize> Canvas;           // none: the picture is the scaled meter
  std::optional<BackgroundChoice> Background; // none: the meter's own background colour
  std::optional<std::string> Title;           // none: from the file's tags; empty: no title
};

inline constexpr const char* kRenderUsage =
    "usage: spectrum-render [--levels FILE.csv|-] [--frames DIR] [--video OUT] [--scale N] "
    "[--canvas WxH|PRESET] [--background #rrggbb|IMAGE|cover] [--title TEXT] [--seconds S] [--] "
    "AUDIOFILE";

// The --levels value that means standard output.
inline constexpr const char* kStandardOutputName = "-";

// What the program and each option do; --help prints it after the usage line.
extern const std::string kRenderHelp;

// The largest --scale accepted (the meter's width fills a 3840 canvas), and
// the one a video gets unless told.
inline constexpr int kMaxScale = 22;
inline constexpr int kVideoScale = 4;

// The largest --seconds accepted.
inline constexpr long long kMaxSeconds = 1000000000;

// Null, with error set, when the arguments make no sense.
std::optional<RenderArguments> ParseRenderArguments(int argc, char** argv, std::string& error);
