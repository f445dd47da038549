// SPDX-License-Identifier: GPL-3.0-or-later
// Meter frames as the tests expect them: built pixel by pixel from the rows
// and colours a test names, and compared with what the meter drew.
#pragma once

#include "Graphics.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Columns of the bands: band i covers LeftMargin + 2 * Step * i and the
// BarWidth - 1 columns to its right. The default is the window's geometry.
struct BandGeometry {
  int LeftMargin = 5;
  int Step = 5;
  int BarWidth = 7;
};

// Segment k is Low up to LastLowK, Mid up to LastMidK and High above. The
// default is the window's limits 20 and 40: k 0-9 green, 10-19 yellow, 20+ red.
struct SegmentColours {
  int LastLowK = 9;
  int LastMidK = 19;
  TColor Low = clGreen;
  TColor Mid = clYellow;
  TColor High = clRed;
};

class ExpectedFrame {
public:
  ExpectedFrame(int width, int height, TColor back = clBlack, BandGeometry geometry = {})
      : FPixels(width, height), FGeometry(geometry) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        FPixels.SetPixel(x, y, back);
  }

  // One line across the band's columns; rows outside the raster are dropped.
  ExpectedFrame& Marker(int band, int row, TColor colour) {
    const int left = FGeometry.LeftMargin + 2 * FGeometry.Step * band;
    for (int x = left; x < left + FGeometry.BarWidth; ++x)
      FPixels.SetPixel(x, row, colour);
    return *this;
  }

  // Segments 0..n on rows H - 1, H - 3, ..., H - 1 - 2n.
  ExpectedFrame& Bar(int band, int n, SegmentColours colours = {}) {
    for (int k = 0; k <= n; ++k) {
      const TColor c = k <= colours.LastLowK   ? colours.Low
                       : k <= colours.LastMidK ? colours.Mid
                                               : colours.High;
      Marker(band, FPixels.Height() - 1 - 2 * k, c);
    }
    return *this;
  }

  const Raster& Pixels() const { return FPixels; }

private:
  Raster FPixels;
  BandGeometry FGeometry;
};

// Same size and every pixel equal; otherwise names the first few differences.
inline ::testing::AssertionResult SameFrame(const Raster& actual, const Raster& expected) {
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
    return ::testing::AssertionFailure()
           << "size " << actual.Width() << "x" << actual.Height() << ", expected "
           << expected.Width() << "x" << expected.Height();
  std::string diffs;
  int count = 0;
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x)
      if (actual.Pixel(x, y) != expected.Pixel(x, y) && ++count <= 8) {
        char line[96];
        std::snprintf(line, sizeof line, "\n  (%d, %d): 0x%08X, expected 0x%08X", x, y,
                      static_cast<unsigned>(actual.Pixel(x, y)),
                      static_cast<unsigned>(expected.Pixel(x, y)));
        diffs += line;
      }
  if (count == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " pixels differ:" << diffs;
}

inline std::vector<float> AllBands(float level, int bands = 16) {
  return std::vector<float>(static_cast<std::size_t>(bands), level);
}
