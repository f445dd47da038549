// SPDX-License-Identifier: GPL-3.0-or-later
// Storage of a raster.
#include "Raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void Raster::Resize(int width, int height) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  FPixels.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), clBlack);
}

void Raster::Fill(int x, int y, std::size_t count, TColor color) {
  // Block stores, not a pixel loop, for whole rasters and many short spans
  // alike. Colours whose four bytes agree (black among
  // them) go through memset, the rest 16 bytes at a time, the last block
  // overlapping the one before it.
  TColor* first = FPixels.data() + Index(x, y);
  const std::uint32_t lowByte = color & 0xFFu;
  if (lowByte * 0x01010101u == color) {
    std::memset(first, static_cast<int>(lowByte), count * sizeof(TColor));
    return;
  }
  constexpr std::size_t kBlock = 4; // pixels
  if (count < kBlock) {
    std::fill(first, first + count, color);
    return;
  }
  const TColor block[kBlock] = {color, color, color, color};
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock)
    std::memcpy(first + i, block, sizeof block);
  if (i < count)
    std::memcpy(first + count - kBlock, block, sizeof block);
}
