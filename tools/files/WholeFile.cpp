// SPDX-License-Identifier: GPL-3.0-or-later
#include "WholeFile.h"

#include "TemporaryFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Bytes go to a temporary file in a loop that carries on after short writes, and only a fully
// written and closed file is committed to its path; the first failure decides the error text.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                    std::string& error) {
  TemporaryFile file;
  const int fd = file.Create(path, error);
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  // errno is kept now because close may overwrite it before the message is made.
  int saved = errno;
  // close can be the first to report that the data did not fit.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    error = std::strerror(saved);
    return false;
  }
  return file.Commit(error);
}
