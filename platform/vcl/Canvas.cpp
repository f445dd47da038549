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
  for (int y = top; y < bottom; ++y) {
    TColor* row = FSurface->Row(y);
    std::fill(row + left, row + right, Brush.Color);
  }
}

void TCanvas::LineTo(int x, int y) {
  const int x0 = FPenX;
  const int y0 = FPenY;
  FPenX = x;
  FPenY = y;
  if (y == y0) {
    // Horizontal: the common case, one clipped span.
    if (y < 0 || y >= FSurface->Height() || x == x0)
      return;
    // From x0 towards x, excluding x.
    const int first = x > x0 ? x0 : x + 1;
    const int last = x > x0 ? x - 1 : x0;
    const int left = std::max(first, 0);
    const int right = std::min(last, FSurface->Width() - 1);
    if (left > right)
      return;
    TColor* row = FSurface->Row(y);
    std::fill(row + left, row + right + 1, Pen.Color);
    return;
  }
  // Any other direction: Bresenham, 64-bit so that far-off end points cannot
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
