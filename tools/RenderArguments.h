// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of spectrum-render:
//   spectrum-render [--levels FILE.csv|-] [--frames DIR] [--video OUT] [--scale N]
//                   [--seconds S] [--] AUDIOFILE
#pragma once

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
};

inline constexpr const char* kRenderUsage =
    "usage: spectrum-render [--levels FILE.csv|-] [--frames DIR] [--video OUT] [--scale N] "
    "[--seconds S] [--] AUDIOFILE";

// The --levels value that means standard output.
inline constexpr const char* kStandardOutputName = "-";

// What the program and each option do; --help prints it after the usage line.
extern const char* const kRenderHelp;

// The largest --scale accepted, and the one a video gets unless told.
inline constexpr int kMaxScale = 16;
inline constexpr int kVideoScale = 4;

// The largest --seconds accepted.
inline constexpr long long kMaxSeconds = 1000000000;

// Null, with error set, when the arguments make no sense.
std::optional<RenderArguments> ParseRenderArguments(int argc, char** argv, std::string& error);
