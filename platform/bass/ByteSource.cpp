// SPDX-License-Identifier: GPL-3.0-or-later
// File and memory input for the decoders.
#include "ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps one cursor, FPosition, over either an open file or a caller's memory block, and FFd tells
// the two apart. Memory reads copy straight from the block. File reads go through ReadFile, which
// serves small requests from a read-ahead block and sends large ones directly to the caller's
// buffer. Seek only moves the cursor: pread is given its offset each time, so a block already read
// stays usable when the cursor lands inside it again.
std::unique_ptr<ByteSource> ByteSource::OpenFile(const std::string& path, std::string& error) {
  // O_NONBLOCK so that opening a FIFO with no writer returns at once; the
  // type check below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat st = {};
  if (::fstat(fd, &st) != 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::unique_ptr<ByteSource> source(new ByteSource);
  source->FFd = fd;
  source->FSize = st.st_size;
  return source;
}

std::unique_ptr<ByteSource> ByteSource::FromMemory(const void* data, std::size_t size) {
  std::unique_ptr<ByteSource> source(new ByteSource);
  source->FData = static_cast<const unsigned char*>(data);
  // A null block counts as empty, so Read returns 0 before it would copy from it.
  source->FSize = data ? static_cast<std::int64_t>(size) : 0;
  return source;
}

ByteSource::~ByteSource() {
  if (FFd >= 0)
    ::close(FFd);
}

std::int64_t ByteSource::Read(void* buffer, std::size_t size) {
  if (FFd < 0) {
    // Negative after a seek past the end, which the next test turns into end of input. With 100
    // bytes and the cursor at 90, a request for 20 gives 10.
    const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(size), FSize - FPosition);
    if (n <= 0)
      return 0;
    std::memcpy(buffer, FData + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
  }
  return ReadFile(static_cast<unsigned char*>(buffer), size);
}

std::int64_t ByteSource::ReadFile(unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // Where the cursor falls in the read-ahead block. If the block covers 0 to 65535 and the
    // cursor is at 65000, a request for 1000 takes 536 bytes here, then refills at 65536 for the
    // other 464.
    const std::int64_t offset = FPosition - FAheadStart;
    if (offset >= 0 && offset < static_cast<std::int64_t>(FAheadCount)) {
      const std::size_t n = std::min(size - done, FAheadCount - static_cast<std::size_t>(offset));
      std::memcpy(buffer + done, FAhead.data() + offset, n);
      done += n;
      FPosition += static_cast<std::int64_t>(n);
      continue;
    }
    // Large requests go straight to the caller's buffer.
    const bool direct = size - done >= kReadAhead;
    if (!direct)
      FAhead.resize(kReadAhead);
    unsigned char* into = direct ? buffer + done : FAhead.data();
    const std::size_t want = direct ? size - done : kReadAhead;
    ssize_t n = 0;
    do
      n = ::pread(FFd, into, want, FPosition);
    while (n < 0 && errno == EINTR);
    // Bytes already copied are reported first; -1 is returned only when there are none.
    if (n < 0)
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    if (n == 0)
      break;
    if (direct) {
      done += static_cast<std::size_t>(n);
      FPosition += n;
    } else {
      // The cursor stays put here: the next turn of the loop copies from the new block and
      // advances it.
      FAheadStart = FPosition;
      FAheadCount = static_cast<std::size_t>(n);
    }
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t ByteSource::Seek(std::int64_t offset, int whence) {
  std::int64_t base = 0;
  switch (whence) {
  case SEEK_SET:
    base = 0;
    break;
  case SEEK_CUR:
    base = FPosition;
    break;
  case SEEK_END:
    base = FSize;
    break;
  default:
    return -1;
  }
  // A position past the end is allowed, as with lseek; reads there give 0.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
    return -1;
  FPosition = base + offset;
  return FPosition;
}
