// SPDX-License-Identifier: GPL-3.0-or-later
// BitBlt between rasters: exactly the pixels whose source and destination
// both lie inside their rasters are copied, overlapping copies within one
// raster behave as if from a snapshot, and OnChanged follows real copies.
#include "BitBlt.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Checks BitBlt against Reference, a plain pixel-by-pixel model of the copy's definition. The
// copying tests compute the expected raster before the call, run BitBlt and compare every pixel
// through ExpectPixels. In the clipping test, Reference's count of copied pixels also decides
// whether OnChanged should have fired. Pattern gives each pixel its own value, so a copy that is
// off by one pixel shows, and Plain supplies a background colour that the patterns here do not
// contain.
constexpr TColor kPaper = 0x00EEEEEE;

// Every pixel different: 0x00YY00XX with 1-based x and y.
Raster Pattern(int width, int height) {
  Raster r(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      r.SetPixel(x, y, 0x00010000u * TColor(y + 1) + TColor(x + 1));
  return r;
}

Raster Plain(int width, int height, TColor colour) {
  Raster r(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      r.SetPixel(x, y, colour);
  return r;
}

// What dst should hold after the copy, from the definition: dst pixel (X, Y)
// takes src pixel (sx + X - x, sy + Y - y) when X - x lies in [0, w), Y - y in
// [0, h) and that source pixel lies inside src.
struct Copy {
  int x, y, w, h, sx, sy;
};

// Walks the pixels of the destination, so clipping to it needs no test of its own. With {-2, -1,
// 5, 4, 0, 0}, destination pixel (0, 0) gives i = 2 and j = 1 and takes source pixel (2, 1).
Raster Reference(const Raster& before, const Raster& src, const Copy& c, int& copied) {
  Raster out = before;
  copied = 0;
  for (int Y = 0; Y < before.Height(); ++Y)
    for (int X = 0; X < before.Width(); ++X) {
      // 64 bits, because with c.x = INT_MIN even 0 - c.x does not fit in an int.
      const std::int64_t i = std::int64_t{X} - c.x, j = std::int64_t{Y} - c.y;
      const std::int64_t u = c.sx + i, v = c.sy + j;
      if (i < 0 || j < 0 || i >= c.w || j >= c.h || u < 0 || v < 0 || u >= src.Width() ||
          v >= src.Height())
        continue;
      out.SetPixel(X, Y, src.Pixel(int(u), int(v)));
      ++copied;
    }
  return out;
}

void ExpectPixels(const Raster& actual, const Raster& expected, const char* what) {
  // The sizes must agree before the loops read both rasters with the same coordinates.
  ASSERT_EQ(actual.Width(), expected.Width());
  ASSERT_EQ(actual.Height(), expected.Height());
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x)
      ASSERT_EQ(actual.Pixel(x, y), expected.Pixel(x, y)) << what << " at " << x << ", " << y;
}

TEST(BitBlt, CopiesOnlyWhatLiesInsideBothRasters) {
  struct Case {
    const char* name;
    Copy copy;
  };
  // "far offsets both ways" expects no copy: i = X + 2^31 is already past the width of 2^31 - 1.
  const Case cases[] = {
      {"whole source", {0, 0, 5, 4, 0, 0}},
      {"part to part", {1, 1, 2, 2, 2, 1}},
      {"off the destination's left and top", {-2, -1, 5, 4, 0, 0}},
      {"off the destination's right and bottom", {3, 3, 5, 4, 0, 0}},
      {"off the source's left and top", {1, 1, 4, 3, -2, -1}},
      {"off the source's right and bottom", {0, 0, 6, 5, 2, 2}},
      {"off both on the left and top", {-1, -2, 6, 5, -2, -1}},
      {"larger than both", {0, 0, INT_MAX, INT_MAX, 0, 0}},
      {"far offsets both ways", {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN}},
      {"destination far right", {INT_MAX, 0, 5, 4, 0, 0}},
      {"source far below", {0, 0, 5, 4, 0, INT_MAX}},
      {"source wholly right", {0, 0, 5, 4, 5, 0}},
      {"destination wholly above", {0, -4, 5, 4, 0, 0}},
      {"no width", {0, 0, 0, 4, 0, 0}},
      {"negative size", {0, 0, -3, -2, 0, 0}},
  };
  const Raster src = Pattern(5, 4);
  for (const Case& c : cases) {
    Raster dst = Plain(6, 5, kPaper);
    int changed = 0;
    // Hooked up after Plain has filled the raster, so those writes are not counted.
    dst.OnChanged = [&] { ++changed; };
    int copied = 0;
    const Raster expected = Reference(dst, src, c.copy, copied);
    Raster source = src;
    int sourceChanged = 0;
    source.OnChanged = [&] { ++sourceChanged; };
    const Copy& k = c.copy;
    EXPECT_TRUE(BitBlt(&dst, k.x, k.y, k.w, k.h, &source, k.sx, k.sy, SRCCOPY)) << c.name;
    ExpectPixels(dst, expected, c.name);
    // One notification for the whole copy, however many pixels it sets, and none when clipping
    // leaves nothing.
    EXPECT_EQ(changed, copied > 0 ? 1 : 0) << c.name;
    EXPECT_EQ(sourceChanged, 0) << c.name;
  }
}

TEST(BitBlt, OverlappingCopyWithinOneRasterReadsTheOldPixels) {
  // The first four cases move the block right, left, down and up by one, the next three move it
  // diagonally, and the last two shift the whole raster down and up. A fixed copying order would
  // overwrite source pixels before reading them in some of these.
  const Copy cases[] = {{2, 1, 4, 3, 1, 1}, {0, 1, 4, 3, 1, 1}, {1, 2, 4, 3, 1, 1},
                        {1, 0, 4, 3, 1, 1}, {2, 2, 4, 3, 1, 1}, {0, 0, 4, 3, 1, 1},
                        {3, 0, 4, 3, 1, 1}, {0, 1, 6, 5, 0, 0}, {0, 0, 6, 5, 0, 1}};
  for (const Copy& c : cases) {
    Raster r = Pattern(6, 5);
    int copied = 0;
    // Must come before BitBlt, which overwrites the source pixels that the expectation is built
    // from.
    const Raster expected = Reference(r, Raster(r), c, copied);
    EXPECT_TRUE(BitBlt(&r, c.x, c.y, c.w, c.h, &r, c.sx, c.sy, SRCCOPY));
    ExpectPixels(r, expected, "overlapping copy");
  }
}

TEST(BitBlt, RefusesOtherOperationsAndMissingSurfaces) {
  Raster src = Pattern(5, 4);
  Raster dst = Plain(6, 5, kPaper);
  int changed = 0;
  dst.OnChanged = [&] { ++changed; };
  // SRCCOPY + 1 is there so that a near match is refused as well.
  for (DWORD rop : {DWORD{0}, DWORD{0x00EE0086}, DWORD{0x008800C6}, SRCCOPY + 1})
    EXPECT_FALSE(BitBlt(&dst, 0, 0, 5, 4, &src, 0, 0, rop)) << std::hex << rop;
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 5, 4, &src, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(&dst, 0, 0, 5, 4, nullptr, 0, 0, SRCCOPY));
  ExpectPixels(dst, Plain(6, 5, kPaper), "refused copy");
  EXPECT_EQ(changed, 0);
}

} // namespace
