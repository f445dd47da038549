// SPDX-License-Identifier: GPL-3.0-or-later
// TBitmap: an off-screen raster with a canvas, in the display's 32-bit pixel format.
#pragma once

#include "Canvas.h"
#include "Raster.h"

class TBitmap {
public:
  TBitmap() : Canvas(FRaster) {}
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return FRaster.Width(); }
  int Height() const { return FRaster.Height(); }
  // A change of size drops the old content.
  void SetWidth(int width) { FRaster.Resize(width, FRaster.Height()); }
  void SetHeight(int height) { FRaster.Resize(FRaster.Width(), height); }

  const Raster& Pixels() const { return FRaster; }

private:
  Raster FRaster;

public:
  TCanvas Canvas;
};
