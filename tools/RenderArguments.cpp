// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing of spectrum-render's options.
#include "RenderArguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Seconds as microseconds: a finite, non-negative decimal number.
bool ParseSeconds(const std::string& text, long long& us) {
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  const double s = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(s) || s < 0 || s > 1e9)
    return false;
  us = std::llround(s * 1e6);
  return true;
}

} // namespace

std::optional<RenderArguments> ParseRenderArguments(int argc, char** argv, std::string& error) {
  RenderArguments args;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      args.Help = true;
      return args;
    }
    if (arg == "--levels" || arg == "--frames" || arg == "--seconds") {
      if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string value = argv[++i];
      if (arg == "--levels") {
        args.LevelsFile = value;
      } else if (arg == "--frames") {
        args.FramesDir = value;
      } else if (!ParseSeconds(value, args.LimitUs)) {
        error = "--seconds needs a number of seconds >= 0, not '" + value + "'";
        return std::nullopt;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (haveFile) {
      error = "only one AUDIOFILE";
      return std::nullopt;
    } else {
      args.AudioFile = arg;
      haveFile = true;
    }
  }
  if (!haveFile || args.AudioFile.empty()) {
    error = "no AUDIOFILE";
    return std::nullopt;
  }
  return args;
}
