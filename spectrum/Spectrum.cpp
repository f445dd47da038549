// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing of the meter's frames.
#include "Spectrum.h"

#include "BitBlt.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any raster, and small enough that every height, row and segment
// count derived from it stays inside 32-bit integers, and that the falls of
// half a pixel and one and a half segments stay exact, so a bar or marker sent
// there still sinks.
constexpr float kLevelLimit = 1048576.0f; // pixels, 2^20

// A level that is not a number counts as 0; the rest are held to the limit.
float SaneLevel(float v) {
  if (std::isnan(v))
    return 0.0f;
  return std::clamp(v, -kLevelLimit, kLevelLimit);
}

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4), as
// nearbyint does in the default rounding mode, which nothing here changes.
std::int32_t Round(float v) {
  return static_cast<std::int32_t>(std::nearbyint(SaneLevel(v)));
}

} // namespace

TSpectrum::TSpectrum(int AWidth, int AHeight, int ABandCount) {
  FBandCount = std::max(ABandCount, 0);
  FPeaks.assign(static_cast<std::size_t>(FBandCount), 0.0f);
  FBars.assign(static_cast<std::size_t>(FBandCount), 0.0f);
  FLevels.assign(static_cast<std::size_t>(FBandCount), 0.0f);
  FWidth = AWidth;
  FHeight = AHeight;
  FBuffer = std::make_unique<TBitmap>();
  FBuffer->SetHeight(FHeight);
  FBuffer->SetWidth(FWidth);
}

void TSpectrum::Draw(HDC ADC, std::span<const float> ALevels) {
  FTargetDC = ADC;
  for (std::size_t i = 0; i < FLevels.size(); ++i)
    FLevels[i] = i < ALevels.size() ? SaneLevel(ALevels[i]) : 0.0f;
  Render();
}

void TSpectrum::Render() {
  TCanvas& canvas = FBuffer->Canvas;
  const std::int32_t H = FHeight;
  const std::int32_t W = FWidth;
  auto colourOf = [this](auto height) {
    if (height <= LowLimit)
      return LowColor;
    if (height < HighLimit)
      return MidColor;
    return HighColor;
  };

  canvas.Brush.Color = BackColor;
  canvas.FillRect(Rect(0, 0, W, H));
  BitBlt(FTargetDC, 0, 0, W, H, canvas.Handle(), 0, 0, SRCCOPY);

  // Segments on rows below 0 set no pixel: the topmost one that can show is
  // k = (H - 1) / 2.
  const std::int32_t topVisibleSegment = H > 0 ? (H - 1) / 2 : -1;

  std::int32_t x = LeftMargin;
  for (std::int32_t i = 0; i < FBandCount; ++i) {
    float& peak = FPeaks[i];
    float& bar = FBars[i];
    const float level = FLevels[i];

    if (ShowPeaks == 1) {
      if (peak > 0.0f)
        peak -= PeakFall;
      // The colour is that of the height the marker had sunk to, even when the
      // level pushes it up below.
      canvas.Pen.Color = colourOf(static_cast<double>(peak));
      if (level > peak)
        peak = level;
      const std::int32_t y = H - 5 - Round(peak);
      canvas.MoveTo(x, y);
      canvas.LineTo(x + BarWidth, y);
    }
    x += Step;

    std::int32_t n = Round(level) / 2;
    if (bar > 0.0f)
      bar -= BarFall;
    if (static_cast<float>(n) > bar)
      bar = static_cast<float>(n);
    else
      n = Round(bar);

    const std::int32_t last = std::min(n, topVisibleSegment);
    for (std::int32_t k = 0; k <= last; ++k) {
      const std::int32_t y = H - 1 - 2 * k;
      canvas.Pen.Color = colourOf(H - y);
      canvas.MoveTo(x - Step - 1 + BarWidth, y);
      canvas.LineTo(x - Step - 1, y);
    }
    x += Step;
  }

  BitBlt(FTargetDC, 0, 0, W, H, canvas.Handle(), 0, 0, SRCCOPY);
}
