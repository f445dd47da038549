// SPDX-License-Identifier: GPL-3.0-or-later
// A rectangle of 32-bit pixels: what a device context draws on, whether it is
// an off-screen bitmap or the surface of a window.
#pragma once

#include "Graphics.h"

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

class Raster {
public:
  Raster() = default;
  Raster(int width, int height) { Resize(width, height); }

  // Any old content is dropped; the new pixels are clBlack. Negative sizes count as 0.
  void Resize(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }

  // Reads outside the raster give clBlack; writes outside it are dropped.
  TColor Pixel(int x, int y) const { return Contains(x, y) ? FPixels[Index(x, y)] : clBlack; }
  void SetPixel(int x, int y, TColor color) {
    if (Contains(x, y))
      FPixels[Index(x, y)] = color;
  }

  // Sets count pixels from (x, y) on in storage order, so a span longer than
  // the rest of the row runs on into the rows below; it must end inside the raster.
  void Fill(int x, int y, std::size_t count, TColor color);

  // Row y, Width() pixels; y must lie inside the raster.
  TColor* Row(int y) { return FPixels.data() + Index(0, y); }
  const TColor* Row(int y) const { return FPixels.data() + Index(0, y); }
  std::span<const TColor> Pixels() const { return FPixels; }

  // Called after a block copy has changed this raster; a window surface uses
  // it to schedule a repaint. Off-screen rasters leave it empty.
  std::function<void()> OnChanged;

private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) +
           static_cast<std::size_t>(x);
  }

  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor> FPixels;
};

// The device context of a surface is the surface itself.
using HDC = Raster*;
