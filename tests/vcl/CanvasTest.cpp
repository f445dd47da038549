// SPDX-License-Identifier: GPL-3.0-or-later
// TCanvas on a small raster: which pixels a line and a rectangle fill set,
// end points, clipping on every side and far-off coordinates.
#include "Canvas.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Draws on small rasters and compares the result with pictures written as rows of characters. The
// line tests pass each LineCase to Drawn, which strokes the points on a fresh raster and returns
// what Picture reads back; the FillRect test does the same in its own loop. Whichever of pen and
// brush a call must not use is set to kOther, so using it would show as '?'. The last test
// compares pixels directly, because it varies the colour as well. The expectations rely on a new
// raster being clBlack throughout.
constexpr TColor kInk = 0x00123456;
constexpr TColor kOther = 0x00654321;

// '#' for kInk, '.' for the untouched clBlack, '?' for anything else.
std::vector<std::string> Picture(const Raster& r) {
  std::vector<std::string> rows;
  for (int y = 0; y < r.Height(); ++y) {
    std::string row;
    for (int x = 0; x < r.Width(); ++x)
      row += r.Pixel(x, y) == kInk ? '#' : r.Pixel(x, y) == clBlack ? '.' : '?';
    rows.push_back(row);
  }
  return rows;
}

// The points form one pen path, so n points make n - 1 lines. There must be at least one point,
// since Drawn reads the first unconditionally, and the picture needs five rows of eight characters
// to match Drawn's raster.
struct LineCase {
  const char* name;
  std::vector<std::pair<int, int>> points; // MoveTo the first, LineTo each of the rest
  std::vector<std::string> picture;
};

// The picture the case's lines leave on an 8 x 5 raster, drawn in kInk with
// the brush set to another colour, which lines must not use.
std::vector<std::string> Drawn(const LineCase& c) {
  Raster r(8, 5);
  TCanvas canvas(r);
  canvas.Brush.Color = kOther;
  canvas.Pen.Color = kInk;
  canvas.MoveTo(c.points[0].first, c.points[0].second);
  for (std::size_t i = 1; i < c.points.size(); ++i)
    canvas.LineTo(c.points[i].first, c.points[i].second);
  return Picture(r);
}

TEST(Canvas, LinesSetEveryPixelUpToButNotIncludingTheEndPoint) {
  // Leaving out the end point makes direction matter: (1, 1) to (5, 1) sets x 1 to 4, while the
  // way back sets x 5 down to 2. In the polyline, each corner left out by one line is set as the
  // start of the next, so only the final point (1, 4) stays empty.
  const LineCase cases[] = {
      {"left to right",
       {{1, 1}, {5, 1}},
       {"........", ".####...", "........", "........", "........"}},
      {"right to left",
       {{5, 1}, {1, 1}},
       {"........", "..####..", "........", "........", "........"}},
      {"one pixel long",
       {{3, 3}, {4, 3}},
       {"........", "........", "........", "...#....", "........"}},
      {"to itself", {{3, 3}, {3, 3}}, {"........", "........", "........", "........", "........"}},
      {"down", {{2, 0}, {2, 3}}, {"..#.....", "..#.....", "..#.....", "........", "........"}},
      {"up", {{2, 4}, {2, 1}}, {"........", "........", "..#.....", "..#.....", "..#....."}},
      {"diagonal", {{0, 0}, {4, 4}}, {"#.......", ".#......", "..#.....", "...#....", "........"}},
      {"diagonal back",
       {{4, 4}, {0, 0}},
       {"........", ".#......", "..#.....", "...#....", "....#..."}},
      {"anti-diagonal",
       {{6, 0}, {2, 4}},
       {"......#.", ".....#..", "....#...", "...#....", "........"}},
      {"polyline",
       {{1, 1}, {5, 1}, {5, 4}, {1, 4}},
       {"........", ".#####..", ".....#..", ".....#..", "..####.."}},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(Drawn(c), c.picture) << c.name;
}

TEST(Canvas, LinesAreClippedOnEverySide) {
  // Clipping must not change which end is left out: in "up to the edge" the excluded x = 8 is
  // already outside, so all eight pixels are set. The int range cases have a length of 2^32 - 1,
  // which overflows an int, and walking them pixel by pixel would take billions of steps.
  const LineCase cases[] = {
      {"left", {{-3, 2}, {3, 2}}, {"........", "........", "###.....", "........", "........"}},
      {"right", {{5, 2}, {12, 2}}, {"........", "........", ".....###", "........", "........"}},
      {"up to the edge",
       {{0, 0}, {8, 0}},
       {"########", "........", "........", "........", "........"}},
      {"across, right to left",
       {{100, 2}, {-100, 2}},
       {"........", "........", "########", "........", "........"}},
      {"int range",
       {{INT_MIN, 3}, {INT_MAX, 3}},
       {"........", "........", "........", "########", "........"}},
      {"int range back",
       {{INT_MAX, 3}, {INT_MIN, 3}},
       {"........", "........", "........", "########", "........"}},
      {"top", {{1, -3}, {1, 2}}, {".#......", ".#......", "........", "........", "........"}},
      {"bottom", {{6, 2}, {6, 9}}, {"........", "........", "......#.", "......#.", "......#."}},
      {"diagonal from outside",
       {{-2, -2}, {3, 3}},
       {"#.......", ".#......", "..#.....", "........", "........"}},
      {"diagonal out of the corner",
       {{5, 2}, {9, 6}},
       {"........", "........", ".....#..", "......#.", ".......#"}},
      // The pen moves along an invisible line and carries on from its end.
      {"from an invisible line",
       {{1, -2}, {6, -2}, {6, 3}},
       {"......#.", "......#.", "......#.", "........", "........"}},
      {"above", {{0, -1}, {7, -1}}, {"........", "........", "........", "........", "........"}},
      {"below", {{0, 5}, {7, 5}}, {"........", "........", "........", "........", "........"}},
      {"left of it",
       {{-1, 0}, {-1, 4}},
       {"........", "........", "........", "........", "........"}},
      {"right of it",
       {{8, 4}, {8, 0}},
       {"........", "........", "........", "........", "........"}},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(Drawn(c), c.picture) << c.name;
}

TEST(Canvas, FillRectExcludesRightAndBottomAndIsClipped) {
  struct Case {
    const char* name;
    TRect rect;
    std::vector<std::string> picture;
  };
  // Rect(1, 1, 3, 3) fills columns and rows 1 and 2, and Rect(-2, -1, 2, 2) is cut to columns and
  // rows 0 and 1. An inverted rectangle counts as empty; its corners are not swapped. "above it"
  // ends at Bottom = 0, so row 0 must stay untouched.
  const Case cases[] = {
      {"inside", Rect(1, 1, 3, 3), {"......", ".##...", ".##...", "......"}},
      {"one pixel", Rect(5, 3, 6, 4), {"......", "......", "......", ".....#"}},
      {"exactly the raster", Rect(0, 0, 6, 4), {"######", "######", "######", "######"}},
      {"over every edge", Rect(-5, -5, 100, 100), {"######", "######", "######", "######"}},
      {"int range",
       Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
       {"######", "######", "######", "######"}},
      {"left and top", Rect(-2, -1, 2, 2), {"##....", "##....", "......", "......"}},
      {"whole rows", Rect(-3, 1, 6, 3), {"......", "######", "######", "......"}},
      {"right and bottom", Rect(4, 2, 10, 10), {"......", "......", "....##", "....##"}},
      {"no width", Rect(2, 1, 2, 3), {"......", "......", "......", "......"}},
      {"no height", Rect(1, 2, 4, 2), {"......", "......", "......", "......"}},
      {"inverted", Rect(3, 3, 1, 1), {"......", "......", "......", "......"}},
      {"right of it", Rect(6, 0, 9, 4), {"......", "......", "......", "......"}},
      {"above it", Rect(0, -3, 6, 0), {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    // A fresh raster for each case, so that ink from an earlier one cannot hide a pixel this one
    // fails to set.
    Raster r(6, 4);
    TCanvas canvas(r);
    canvas.Pen.Color = kOther;
    canvas.Brush.Color = kInk;
    canvas.FillRect(c.rect);
    EXPECT_EQ(Picture(r), c.picture) << c.name;
  }
}

TEST(Canvas, SpansOfEveryShortLengthAndAnyColour) {
  // Short spans are filled in blocks with an overlapping tail, and colours
  // whose four bytes agree take another way: every length and both kinds of
  // colour must set exactly the span, in both directions and by FillRect.
  for (TColor colour : {kInk, TColor{0x00121212}, TColor{0x7F7F7F7F}, TColor{0xFFFFFFFF}})
    for (int length = 1; length <= 13; ++length) {
      // One row for each way of drawing, so none can cover another's mistakes. The longest span
      // reaches x = 13, or 14 from right to left, which leaves black pixels on both sides to show
      // an overrun.
      Raster r(16, 3);
      TCanvas canvas(r);
      canvas.Pen.Color = colour;
      canvas.Brush.Color = colour;
      canvas.MoveTo(1, 0);
      canvas.LineTo(1 + length, 0);
      // Starting at 1 + length and ending before 1 sets the same number of pixels one column
      // further right: for length 3, x 4, 3 and 2 instead of 1, 2 and 3.
      canvas.MoveTo(1 + length, 1);
      canvas.LineTo(1, 1);
      canvas.FillRect(Rect(1, 2, 1 + length, 3));
      // Checks the full width, so a gap in the span and ink beyond it both fail.
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(r.Pixel(x, 0), x >= 1 && x <= length ? colour : clBlack)
            << "left to right, length " << length << ", x " << x;
        ASSERT_EQ(r.Pixel(x, 1), x >= 2 && x <= length + 1 ? colour : clBlack)
            << "right to left, length " << length << ", x " << x;
        ASSERT_EQ(r.Pixel(x, 2), x >= 1 && x <= length ? colour : clBlack)
            << "fill, length " << length << ", x " << x;
      }
    }
}

} // namespace
