// SPDX-License-Identifier: GPL-3.0-or-later
// The meter as the window sets it up (169 x 81, 16 bands, the window's
// settings), drawing onto a target surface of its size.
#pragma once

#include "MeterSettings.h"
#include "Raster.h"
#include "Spectrum.h"

#include <span>

struct WindowMeter {
  explicit WindowMeter(int height = kMeterHeight, int bands = 16)
      : Meter(kMeterWidth, height, bands), Target(kMeterWidth, height) {
    ApplyMeterSettings(Meter);
  }

  // Draws one frame and returns what the target shows.
  const Raster& Draw(std::span<const float> levels) {
    Meter.Draw(&Target, levels);
    return Target;
  }

  TSpectrum Meter;
  Raster Target;
};
