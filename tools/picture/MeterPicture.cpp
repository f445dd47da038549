// SPDX-License-Identifier: GPL-3.0-or-later
// Only the meter's rectangle changes from tick to tick, so it is all that is
// drawn: the backdrop around it stays as it was made.
#include "MeterPicture.h"

#include "ScaledMeter.h"

#include <utility>

MeterPicture::MeterPicture(const PictureLayout& layout, Raster backdrop)
    : FLayout(layout), FPicture(std::move(backdrop)) {}

const Raster& MeterPicture::Compose(const Raster& meter) {
  ScaleInto(meter, FLayout.Scale, FPicture, FLayout.MeterX, FLayout.MeterY);
  return FPicture;
}
