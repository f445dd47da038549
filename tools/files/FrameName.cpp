// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameName.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr char kPrefix[] = "frame_";
constexpr char kSuffix[] = ".png";
// Both the padding width when a name is made and the fewest digits accepted when one is checked.
constexpr std::size_t kDigits = 5; // at least

} // namespace

std::string FrameFileName(long tick) {
  char name[32];
  // The width is a minimum: tick 42 gives frame_00042.png, tick 123456 gives frame_123456.png.
  std::snprintf(name, sizeof name, "%s%0*ld%s", kPrefix, int(kDigits), tick, kSuffix);
  return name;
}

std::string FramePath(const std::string& dir, long tick) {
  return (std::filesystem::path(dir) / FrameFileName(tick)).string();
}

bool IsFrameFileName(const std::string& name) {
  const std::string prefix = kPrefix, suffix = kSuffix;
  // The length comes first, so the suffix position below cannot wrap below zero.
  if (name.size() < prefix.size() + kDigits + suffix.size() ||
      name.compare(0, prefix.size(), prefix) ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix))
    return false;
  for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
    if (name[i] < '0' || name[i] > '9')
      return false;
  return true;
}
