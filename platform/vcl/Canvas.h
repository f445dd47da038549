// TCanvas: brush, pen, rectangle fill and one-pixel lines on a raster.
// Every operation is clipped to the raster.
#pragma once

#include "Graphics.h"
#include "Raster.h"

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
  // the pen colour, then moves the pen to (x, y).
  void LineTo(int x, int y);

private:
  Raster* FSurface;
  int FPenX = 0;
  int FPenY = 0;
};
