// SPDX-License-Identifier: GPL-3.0-or-later
// A file's bytes from Start on, as the codec libraries read their input
// through callbacks: positions count from Start, and no seek goes before it
// (the ID3v2 tags a tagger put in front stay unseen).
#pragma once

#include <cstddef>
#include <cstdint>

class ByteSource;

struct ByteView {
  ByteSource* Bytes = nullptr;
  std::int64_t Start = 0; // bytes

  // Bytes read (0 at the end), or -1 on a read error.
  [[nodiscard]] std::int64_t Read(void* buffer, std::size_t size) const;
  // whence as for lseek; returns the new position, or -1 (position unchanged).
  [[nodiscard]] std::int64_t Seek(std::int64_t offset, int whence) const;
  std::int64_t Tell() const;
  std::int64_t Size() const;
};
