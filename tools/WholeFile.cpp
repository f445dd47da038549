// SPDX-License-Identifier: GPL-3.0-or-later
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// A hidden name next to path that nothing else uses: O_EXCL refuses a name that
// exists, so a file or symlink left there is never written through.
int CreateTemporary(const std::string& path, std::string& temporary) {
  const std::filesystem::path target(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%d.tmp", static_cast<long>(::getpid()), attempt);
    std::string name = ".";
    name += target.filename().string();
    name += suffix;
    temporary = (target.parent_path() / name).string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

// On false, errno still holds the reason of the failed write; a size of zero succeeds without
// writing.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    // A write may take only part: if 4096 of 10000 bytes go, the next pass offers the remaining
    // 5904.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::string& error) {
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  int saved = errno;
  // close can be the first to report that the data did not fit.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    error = std::strerror(saved);
  }
  return ok;
}
