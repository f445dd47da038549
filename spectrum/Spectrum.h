// SPDX-License-Identifier: GPL-3.0-or-later
// TSpectrum: an LED-style bar meter. Each band is a column of one-pixel
// segments two rows apart, green, yellow or red by height, that jumps up to
// its level at once and sinks back a fixed amount per frame, with an optional
// slower peak marker above it. Frames are drawn off screen and copied whole
// to the target surface.
#pragma once

#include "Bitmap.h"
#include "Graphics.h"
#include "Raster.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TSpectrum {
public:
  // A meter of AWidth x AHeight pixels with ABandCount bands (negative counts as 0).
  TSpectrum(int AWidth, int AHeight, int ABandCount);

  // Copies the first FBandCount levels (pixels; missing entries count as 0,
  // extra ones are ignored) and draws one frame onto ADC.
  void Draw(HDC ADC, std::span<const float> ALevels);

  // The off-screen raster as the latest frame left it.
  const Raster& Buffer() const { return FBuffer->Pixels(); }

private:
  void Render();

  std::unique_ptr<TBitmap> FBuffer; // FWidth x FHeight, owned
  HDC FTargetDC = nullptr;          // receives finished frames; replaced by every Draw
  std::int32_t FWidth = 0;          // pixels
  std::int32_t FHeight = 0;         // pixels
  std::int32_t FBandCount = 0;

public:
  std::uint8_t ShowPeaks = 1; // 1: peak markers are updated and drawn; else bars only
  TColor BackColor = clBlack;
  std::int32_t LowLimit = 15;  // pixels: at or below it, LowColor
  std::int32_t HighLimit = 30; // pixels: at or above it, HighColor
  TColor LowColor = clGreen;
  TColor MidColor = clYellow;
  TColor HighColor = clRed;

private:
  std::vector<float> FLevels; // levels of the latest Draw, pixels
  std::vector<float> FPeaks;  // marker heights, pixels
  std::vector<float> FBars;   // bar heights, segments (one segment = 2 pixels)

public:
  float PeakFall = 0.5f;       // pixels a marker sinks per frame
  float BarFall = 1.5f;        // segments a bar sinks per frame
  std::int32_t BarWidth = 7;   // pixels, bar and marker
  std::int32_t Step = 5;       // pixels, half the distance between neighbouring bands
  std::int32_t LeftMargin = 5; // pixels, left column of band 0
};
