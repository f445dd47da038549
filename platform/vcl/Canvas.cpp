// SPDX-License-Identifier: GPL-3.0-or-later
// Rectangle fill and line drawing of TCanvas.
#include "Canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

void TCanvas::FillRect(const TRect& rect) {
  const int left = std::max(rect.Left, 0);
  const int top = std::max(rect.Top, 0);
  const int right = std::min(rect.Right, FSurface->Width());
  const int bottom = std::min(rect.Bottom, FSurface->Height());
  if (left >= right || top >= bottom)
    return;
  const auto width = static_cast<std::size_t>(right - left);
  if (left == 0 && right == FSurface->Width()) {
    // Whole rows lie end to end: one span.
    FSurface->Fill(0, top, width * static_cast<std::size_t>(bottom - top), Brush.Color);
    return;
  }
  for (int y = top; y < bottom; ++y)
    FSurface->Fill(left, y, width, Brush.Color);
}

void TCanvas::SlantedLineTo(int x, int y) {
  const int x0 = FPenX;
  const int y0 = FPenY;
  FPenX = x;
  FPenY = y;
  // Not horizontal: Bresenham, 64-bit so that far-off end points cannot
  // overflow, stopping one pixel short of the end point.
  const std::int64_t dx = std::llabs(std::int64_t{x} - x0);
  const std::int64_t dy = -std::llabs(std::int64_t{y} - y0);
  const int sx = x0 < x ? 1 : -1;
  const int sy = y0 < y ? 1 : -1;
  std::int64_t err = dx + dy;
  std::int64_t cx = x0;
  std::int64_t cy = y0;
  while (cx != x || cy != y) {
    if (cx >= 0 && cy >= 0 && cx < FSurface->Width() && cy < FSurface->Height())
      FSurface->SetPixel(static_cast<int>(cx), static_cast<int>(cy), Pen.Color);
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      cx += sx;
    }
    if (e2 <= dx) {
      err += dx;
      cy += sy;
    }
  }
}
