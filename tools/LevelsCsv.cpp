// SPDX-License-Identifier: GPL-3.0-or-later
// Levels are printed with %.9g, enough digits to give back the same float.
#include "LevelsCsv.h"

#include "BandLevels.h"
#include "RenderArguments.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Writes a CSV table through one stdio stream, either standard output or a temporary file. Open
// must succeed before Row, which uses the stream untested, and Close ends the table and commits
// the file. Their stream results go through Check, which keeps the first error. Destruction
// without Close closes the file but does not commit it.
LevelsCsv::~LevelsCsv() {
  if (FFile && FFile != stdout)
    std::fclose(FFile);
}

bool LevelsCsv::Check(bool ok) {
  if (!ok && FError.empty())
    FError = errno != 0 ? std::strerror(errno) : "write error";
  return ok;
}

bool LevelsCsv::Open(const std::string& path) {
  if (path == kStandardOutputName) {
    FFile = stdout;
  } else {
    const int fd = FTemporary.Create(path, FError);
    if (fd < 0)
      return false;
    errno = 0;
    FFile = ::fdopen(fd, "w");
    // Check reads errno before close can change it; a failed fdopen leaves the descriptor to us.
    if (!Check(FFile != nullptr)) {
      ::close(fd);
      return false;
    }
  }
  errno = 0;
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
  std::FILE* const file = FFile;
  // Cleared first, so neither a second Close nor the destructor touches the stream again.
  FFile = nullptr;
  errno = 0;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  if (file == stdout)
    return Check(flushed);
  // fclose can be the first to report that the data did not fit.
  const bool closed = std::fclose(file) == 0;
  if (!Check(flushed && closed))
    return false;
  return FTemporary.Commit(FError);
}
