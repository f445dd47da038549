// SPDX-License-Identifier: GPL-3.0-or-later
// Storage of a raster, and its pending fills.
#include "Raster.h"

#include <algorithm>
#include <cstring>
#include <limits>

void Raster::Resize(int width, int height) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  FPending.clear();
  FPixels.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), clBlack);
}

void Raster::Fill(int x, int y, std::size_t count, TColor color) {
  if (count == 0)
    return;
  const std::size_t first = Index(x, y);
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    Complete();
    FillNow(FPixels.data() + first, count, color);
    return;
  }
  if (first == 0 && count == FPixels.size())
    FPending.clear(); // whatever was drawn before is covered
  else if (FPending.size() >= kMostPending)
    Complete();
  FPending.push_back({first, static_cast<std::uint32_t>(count), color});
}

bool Raster::CopyWhole(const Raster& source) {
  if (source.FWidth != FWidth || source.FHeight != FHeight)
    return false;
  if (&source == this)
    return true;
  const bool fromWholeFill = !source.FPending.empty() && source.FPending.front().First == 0 &&
                             source.FPending.front().Count == source.FPixels.size();
  if (fromWholeFill) {
    // The source's pixels are its fills alone: they are this raster's too.
    FPending = source.FPending;
    return true;
  }
  FPending.clear();
  std::copy(source.Pixels().begin(), source.Pixels().end(), FPixels.begin());
  return true;
}

void Raster::CompletePending() const {
  for (const Span& span : FPending)
    FillNow(FPixels.data() + span.First, span.Count, span.Color);
  FPending.clear();
}

void Raster::FillNow(TColor* first, std::size_t count, TColor color) {
  // Block stores, not a pixel loop, for whole rasters and many short spans
  // alike. Colours whose four bytes agree (black among
  // them) go through memset, the rest 16 bytes at a time, the last block
  // overlapping the one before it.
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
