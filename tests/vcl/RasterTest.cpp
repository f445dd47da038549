// SPDX-License-Identifier: GPL-3.0-or-later
// A raster keeps its fills until it is read: whatever fills, whole copies,
// partial copies and reads come in whatever order, every read gives what
// drawing each fill at once gives.
#include "Raster.h"
#include "BitBlt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 13, kHeight = 7;

// The pixels drawn at once, row after row.
using Model = std::vector<TColor>;

void ModelFill(Model& m, int x, int y, std::size_t count, TColor c) {
  for (std::size_t i = 0; i < count; ++i)
    m[static_cast<std::size_t>(y * kWidth + x) + i] = c;
}

void ExpectSame(const Raster& r, const Model& m, int step) {
  ASSERT_EQ(r.Pixels().size(), m.size());
  for (std::size_t i = 0; i < m.size(); ++i)
    ASSERT_EQ(r.Pixels()[i], m[i]) << "pixel " << i << " after step " << step;
}

} // namespace

TEST(Raster, EveryReadGivesWhatDrawingAtOnceGives) {
  std::array<Raster, 2> rasters{Raster(kWidth, kHeight), Raster(kWidth, kHeight)};
  std::array<Model, 2> models{Model(kWidth * kHeight, clBlack), Model(kWidth * kHeight, clBlack)};
  std::mt19937 random(7);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Many fills in a row at times, past the most a raster keeps pending.
  for (int step = 0; step < 40000; ++step) {
    const int a = pick(2), b = 1 - a;
    const TColor colour = 0x00010101u * TColor(pick(5)) + TColor(pick(3));
    Raster& r = rasters[a];
    Model& m = models[a];
    switch (pick(step % 5000 < 4000 ? 6 : 2)) {
    case 0: // the whole raster, as a frame begins
      r.Fill(0, 0, m.size(), colour);
      ModelFill(m, 0, 0, m.size(), colour);
      break;
    case 1: { // one pixel, or a span that may run into the rows below
      const int x = pick(kWidth), y = pick(kHeight);
      const auto count =
          static_cast<std::size_t>(1 + pick(static_cast<int>(m.size()) - (y * kWidth + x)));
      r.Fill(x, y, count, colour);
      ModelFill(m, x, y, count, colour);
      break;
    }
    case 2: // the whole of the other raster copied onto this one
      BitBlt(&r, 0, 0, kWidth, kHeight, &rasters[b], 0, 0, SRCCOPY);
      m = models[b];
      break;
    case 3: { // part of the other raster
      const int x = pick(kWidth), y = pick(kHeight), w = 1 + pick(kWidth), h = 1 + pick(kHeight);
      const int sx = pick(kWidth), sy = pick(kHeight);
      BitBlt(&r, x, y, w, h, &rasters[b], sx, sy, SRCCOPY);
      for (int j = 0; j < h && y + j < kHeight && sy + j < kHeight; ++j)
        for (int i = 0; i < w && x + i < kWidth && sx + i < kWidth; ++i)
          m[static_cast<std::size_t>((y + j) * kWidth + x + i)] =
              models[b][static_cast<std::size_t>((sy + j) * kWidth + sx + i)];
      break;
    }
    case 4: { // a pixel, then a row written through its pointer
      const int x = pick(kWidth), y = pick(kHeight);
      ASSERT_EQ(r.Pixel(x, y), m[static_cast<std::size_t>(y * kWidth + x)]) << "step " << step;
      r.Row(y)[x] = colour;
      m[static_cast<std::size_t>(y * kWidth + x)] = colour;
      break;
    }
    default:
      ASSERT_NO_FATAL_FAILURE(ExpectSame(r, m, step));
    }
  }
  ExpectSame(rasters[0], models[0], -1);
  ExpectSame(rasters[1], models[1], -1);
}

TEST(Raster, AWholeCopyKeepsThePictureWhenItsSourceIsDrawnAnew) {
  // As the meter's frame on the window's surface: the next frame drawn in the
  // meter's own raster leaves the surface's unread frame as it was.
  Raster meter(kWidth, kHeight), surface(kWidth, kHeight);
  meter.Fill(0, 0, kWidth * kHeight, clBlack);
  meter.Fill(2, 3, 4, clGreen);
  BitBlt(&surface, 0, 0, kWidth, kHeight, &meter, 0, 0, SRCCOPY);
  meter.Fill(0, 0, kWidth * kHeight, clRed);
  meter.Fill(1, 1, 2, clYellow);
  EXPECT_EQ(surface.Pixel(3, 3), clGreen);
  EXPECT_EQ(surface.Pixel(1, 1), clBlack);
  EXPECT_EQ(meter.Pixel(1, 1), clYellow);
  EXPECT_EQ(meter.Pixel(3, 3), clRed);
}
