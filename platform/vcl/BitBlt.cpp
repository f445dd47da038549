// SPDX-License-Identifier: GPL-3.0-or-later
// Clipped block copy.
#include "BitBlt.h"

#include <algorithm>
#include <cstring>

bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (!dst || !src || rop != SRCCOPY)
    return false;
  // Work in 64 bits: offsets and sizes from the caller may be anything.
  std::int64_t dx = x, dy = y, srcx = sx, srcy = sy, cw = w, ch = h;
  auto clipLow = [](std::int64_t& a, std::int64_t& b, std::int64_t& size) {
    // Moves a and b forward together until both are at or past 0.
    const std::int64_t shift = std::max<std::int64_t>({0, -a, -b});
    a += shift;
    b += shift;
    size -= shift;
  };
  clipLow(dx, srcx, cw);
  clipLow(dy, srcy, ch);
  cw = std::min({cw, dst->Width() - dx, src->Width() - srcx});
  ch = std::min({ch, dst->Height() - dy, src->Height() - srcy});
  if (cw <= 0 || ch <= 0)
    return true;
  const std::size_t bytes = static_cast<std::size_t>(cw) * sizeof(TColor);
  if (dx == 0 && dy == 0 && srcx == 0 && srcy == 0 && cw == dst->Width() && cw == src->Width() &&
      ch == dst->Height() && ch == src->Height()) {
    // One whole raster onto another: the source's pending fills are taken
    // over rather than carried out (see Raster.h).
    dst->CopyWhole(*src);
  } else if (cw == dst->Width() && cw == src->Width()) {
    // Whole rows of both lie end to end: one contiguous block.
    std::memmove(dst->Row(int(dy)), src->Row(int(srcy)), bytes * static_cast<std::size_t>(ch));
  } else if (dst == src && dy > srcy) {
    for (std::int64_t r = ch - 1; r >= 0; --r)
      std::memmove(dst->Row(int(dy + r)) + dx, src->Row(int(srcy + r)) + srcx, bytes);
  } else {
    for (std::int64_t r = 0; r < ch; ++r)
      std::memmove(dst->Row(int(dy + r)) + dx, src->Row(int(srcy + r)) + srcx, bytes);
  }
  if (dst->OnChanged)
    dst->OnChanged();
  return true;
}
