// SPDX-License-Identifier: GPL-3.0-or-later
// Levels are printed with %.9g, enough digits to give back the same float.
#include "LevelsCsv.h"

#include "BandLevels.h"

LevelsCsv::~LevelsCsv() {
  if (FFile)
    std::fclose(FFile);
}

bool LevelsCsv::Open(const std::string& path) {
  FFile = std::fopen(path.c_str(), "w");
  if (!FFile)
    return false;
  std::fputs("frame,time_ms", FFile);
  for (int b = 0; b < kBandCount; ++b)
    std::fprintf(FFile, ",b%d", b);
  std::fputc('\n', FFile);
  return true;
}

void LevelsCsv::Row(long tick, long timeMs, const float* levels, int count) {
  std::fprintf(FFile, "%ld,%ld", tick, timeMs);
  for (int b = 0; b < count; ++b)
    std::fprintf(FFile, ",%.9g", static_cast<double>(levels[b]));
  std::fputc('\n', FFile);
}

bool LevelsCsv::Close() {
  if (!FFile)
    return true;
  const bool ok = !std::ferror(FFile);
  const bool closed = std::fclose(FFile) == 0;
  FFile = nullptr;
  return ok && closed;
}
