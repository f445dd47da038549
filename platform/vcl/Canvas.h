// SPDX-License-Identifier: GPL-3.0-or-later
// TCanvas: brush, pen, rectangle fill and one-pixel lines on a raster.
// Every operation is clipped to the raster.
#pragma once

#include "Graphics.h"
#include "Raster.h"

#include <algorithm>
#include <cstddef>

class TCanvas {
public:
  explicit TCanvas(Raster& surface) : FSurface(&surface) {}

  TBrush Brush;
  TPen Pen;

  // The device context of the surface this canvas draws on.
  HDC Handle() const { return FSurface; }

  // Fills with the brush colour; Right and Bottom are exclusive.
  void FillRect(const TRect& rect);

  void MoveTo(int x, int y) {
    FPenX = x;
    FPenY = y;
  }

  // Sets every pixel from the pen position up to but not including (x, y) in
  // the pen colour, then moves the pen to (x, y). Horizontal lines, the
  // common kind, are drawn here in the header: inlined in a loop of short
  // ones they cost half as much as through the general line code.
  void LineTo(int x, int y) {
    if (y != FPenY)
      return SlantedLineTo(x, y);
    const int x0 = FPenX;
    FPenX = x;
    if (y < 0 || y >= FSurface->Height() || x == x0)
      return;
    // From x0 towards x, excluding x.
    const int first = x > x0 ? x0 : x + 1;
    const int last = x > x0 ? x - 1 : x0;
    const int left = std::max(first, 0);
    const int right = std::min(last, FSurface->Width() - 1);
    if (left <= right)
      FSurface->Fill(left, y, static_cast<std::size_t>(right - left + 1), Pen.Color);
  }

private:
  void SlantedLineTo(int x, int y);

  Raster* FSurface;
  int FPenX = 0;
  int FPenY = 0;
};
