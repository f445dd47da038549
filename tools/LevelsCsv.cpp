// SPDX-License-Identifier: GPL-3.0-or-later
// Levels are printed with %.9g, enough digits to give back the same float.
#include "LevelsCsv.h"

#include "BandLevels.h"

#include <cerrno>
#include <cstring>

LevelsCsv::~LevelsCsv() {
  if (FFile)
    std::fclose(FFile);
}

bool LevelsCsv::Check(bool ok) {
  if (!ok && FError.empty())
    FError = errno != 0 ? std::strerror(errno) : "write error";
  return ok;
}

bool LevelsCsv::Open(const std::string& path) {
  errno = 0;
  FFile = std::fopen(path.c_str(), "w");
  if (!Check(FFile != nullptr))
    return false;
  bool ok = std::fputs("frame,time_ms", FFile) >= 0;
  for (int b = 0; ok && b < kBandCount; ++b)
    ok = std::fprintf(FFile, ",b%d", b) >= 0;
  return Check(ok && std::fputc('\n', FFile) != EOF);
}

bool LevelsCsv::Row(long tick, long timeMs, const float* levels, int count) {
  errno = 0;
  bool ok = std::fprintf(FFile, "%ld,%ld", tick, timeMs) >= 0;
  for (int b = 0; ok && b < count; ++b)
    ok = std::fprintf(FFile, ",%.9g", static_cast<double>(levels[b])) >= 0;
  return Check(ok && std::fputc('\n', FFile) != EOF);
}

bool LevelsCsv::Close() {
  if (!FFile)
    return true;
  errno = 0;
  const bool flushed = std::fflush(FFile) == 0 && !std::ferror(FFile);
  if (!Check(flushed)) {
    std::fclose(FFile);
    FFile = nullptr;
    return false;
  }
  const bool closed = std::fclose(FFile) == 0;
  FFile = nullptr;
  return Check(closed);
}
