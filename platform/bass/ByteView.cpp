// SPDX-License-Identifier: GPL-3.0-or-later
// Positions in a ByteSource, counted from a start.
#include "ByteView.h"

#include "ByteSource.h"

#include <cstdio>

std::int64_t ByteView::Read(void* buffer, std::size_t size) const {
  return Bytes->Read(buffer, size);
}

std::int64_t ByteView::Seek(std::int64_t offset, int whence) const {
  const std::int64_t at = Bytes->Seek(whence == SEEK_SET ? offset + Start : offset, whence);
  if (at >= 0 && at < Start) {
    static_cast<void>(Bytes->Seek(Start, SEEK_SET)); // cannot fail: it was there
    return -1;
  }
  return at < 0 ? -1 : at - Start;
}

std::int64_t ByteView::Tell() const {
  return Bytes->Tell() - Start;
}

std::int64_t ByteView::Size() const {
  return Bytes->Size() - Start;
}
