// SPDX-License-Identifier: GPL-3.0-or-later
// The picture a video or a PNG shows: the backdrop (a colour, an
// image, the title) made once, and each tick's meter picture scaled into its
// place on it.
#pragma once

#include "PictureLayout.h"
#include "Raster.h"

class MeterPicture {
public:
  // backdrop is layout.Width x layout.Height.
  MeterPicture(const PictureLayout& layout, Raster backdrop);

  // The picture with meter (the meter's own picture) in its place; valid
  // until the next call.
  const Raster& Compose(const Raster& meter);
  const PictureLayout& Layout() const { return FLayout; }
  // The picture as the last Compose left it (the backdrop before the first).
  const Raster& Picture() const { return FPicture; }

private:
  PictureLayout FLayout;
  Raster FPicture; // the backdrop, with the last meter drawn over it
};
