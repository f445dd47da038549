// SPDX-License-Identifier: GPL-3.0-or-later
// The meter's frames pixel by pixel: bars, markers, colours, falls and clipping.
#include "ExpectedFrame.h"
#include "WindowMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int H = kMeterHeight;

TEST(MeterFrame, SilenceShowsOneSegmentAndOneMarkerPerBand) {
  WindowMeter m;
  ExpectedFrame idle(kMeterWidth, H);
  for (int band = 0; band < 16; ++band)
    idle.Marker(band, H - 5, clGreen).Bar(band, 0);
  for (int frame = 0; frame < 3; ++frame)
    ASSERT_TRUE(SameFrame(m.Draw(AllBands(0)), idle.Pixels())) << "frame " << frame;

  m.Meter.ShowPeaks = 0;
  ExpectedFrame barsOnly(kMeterWidth, H);
  for (int band = 0; band < 16; ++band)
    barsOnly.Bar(band, 0);
  EXPECT_TRUE(SameFrame(m.Draw(AllBands(0)), barsOnly.Pixels()));
}

TEST(MeterFrame, EachBandDrawsItsOwnLevelInItsOwnColumns) {
  // Level 4i + 3 in band i: n = Round(level) div 2 = 2i + 1 segments; every
  // marker starts from 0, so green.
  WindowMeter m;
  std::vector<float> levels;
  ExpectedFrame expected(kMeterWidth, H);
  for (int band = 0; band < 16; ++band) {
    levels.push_back(4.0f * band + 3.0f);
    expected.Marker(band, H - 8 - 4 * band, clGreen).Bar(band, 2 * band + 1);
  }
  EXPECT_TRUE(SameFrame(m.Draw(levels), expected.Pixels()));

  // A level of 10 lights six green segments, rows H-1 ... H-11.
  WindowMeter ten;
  ExpectedFrame six(kMeterWidth, H);
  for (int band = 0; band < 16; ++band)
    six.Marker(band, H - 15, clGreen).Bar(band, 5);
  EXPECT_TRUE(SameFrame(ten.Draw(AllBands(10)), six.Pixels()));
}

TEST(MeterFrame, FreshMeterUsesItsOwnDefaults) {
  // No settings written: limits 15 and 30, so segments k 0-7 are green,
  // 8-14 yellow, 15+ red; geometry, colours and ShowPeaks as the window's.
  TSpectrum meter(kMeterWidth, H, 16);
  Raster target(kMeterWidth, H);
  meter.Draw(&target, AllBands(60));
  ExpectedFrame expected(kMeterWidth, H);
  for (int band = 0; band < 16; ++band)
    expected.Marker(band, H - 65, clGreen).Bar(band, 30, {.LastLowK = 7, .LastMidK = 14});
  EXPECT_TRUE(SameFrame(target, expected.Pixels()));
}

TEST(MeterFrame, BarJumpsUpAndSinksOneAndAHalfSegmentsPerFrame) {
  // 60 then silence: FBars goes 30, 28.5, 27, 25.5, 24, ... and n follows it,
  // halves rounding to even, until one segment is left for good.
  const std::vector<int> segments = {30, 28, 27, 26, 24, 22, 21, 20, 18, 16, 15, 14,
                                     12, 10, 9,  8,  6,  4,  3,  2,  0,  0,  0};
  WindowMeter m;
  m.Meter.ShowPeaks = 0;
  for (std::size_t frame = 0; frame < segments.size(); ++frame) {
    ExpectedFrame expected(kMeterWidth, H);
    for (int band = 0; band < 16; ++band)
      expected.Bar(band, segments[frame]);
    ASSERT_TRUE(SameFrame(m.Draw(AllBands(frame == 0 ? 60 : 0)), expected.Pixels()))
        << "frame " << frame;
  }
}

TEST(MeterFrame, MarkerIsColouredByTheHeightItHadSunkTo) {
  // 30 into a fresh meter: the marker jumps to row H-35 but is green (it had
  // sunk to 0). Then silence: 29.5 is yellow on row H-35, 29 on row H-34.
  struct Frame {
    float level;
    int markerRow;
    TColor markerColour;
    int segments;
  };
  const Frame frames[] = {
      {30, H - 35, clGreen, 15}, {0, H - 35, clYellow, 14}, {0, H - 34, clYellow, 12}};
  WindowMeter m;
  for (const Frame& f : frames) {
    ExpectedFrame expected(kMeterWidth, H);
    for (int band = 0; band < 16; ++band)
      expected.Marker(band, f.markerRow, f.markerColour).Bar(band, f.segments);
    ASSERT_TRUE(SameFrame(m.Draw(AllBands(f.level)), expected.Pixels()))
        << "level " << f.level << " drawn at row " << f.markerRow;
  }
}

TEST(MeterFrame, MarkerColourAtTheLimits) {
  // The first level sets the marker, the second frame sinks it by 0.5 and
  // colours it by that height (<= 20 green, < 40 yellow, >= 40 red), then the
  // second level may push it up without changing the colour.
  struct Case {
    float first, second;
    int row;
    TColor colour;
  };
  const Case cases[] = {
      {20.5f, 0, H - 25, clGreen},  // 20
      {21.0f, 0, H - 25, clYellow}, // 20.5, rounds to 20
      {40.0f, 0, H - 45, clYellow}, // 39.5, rounds to 40
      {40.5f, 0, H - 45, clRed},    // 40
      {10.0f, 30, H - 35, clGreen}, // 9.5, pushed up to 30
      {50.0f, 60, H - 65, clRed},   // 49.5, pushed up to 60
  };
  for (const Case& c : cases) {
    WindowMeter m;
    m.Draw(AllBands(c.first));
    const Raster& frame = m.Draw(AllBands(c.second));
    for (int x = 5; x < 12; ++x)
      ASSERT_EQ(frame.Pixel(x, c.row), c.colour)
          << "levels " << c.first << ", " << c.second << " column " << x;
    EXPECT_EQ(frame.Pixel(4, c.row), clBlack);
    EXPECT_EQ(frame.Pixel(12, c.row), clBlack);
  }
}

TEST(MeterFrame, SegmentColourAtTheLimits) {
  // Segment levels are odd (2k + 1), so odd limits show whether a level equal
  // to a limit takes the lower or the higher colour.
  struct Case {
    int low, high;
    SegmentColours colours;
  };
  const Case cases[] = {
      {20, 40, {.LastLowK = 9, .LastMidK = 19}},  // 19 green, 21 yellow, 39 yellow, 41 red
      {19, 39, {.LastLowK = 9, .LastMidK = 18}},  // 19 green, 39 red
      {21, 41, {.LastLowK = 10, .LastMidK = 19}}, // 21 green, 41 red
  };
  for (const Case& c : cases) {
    WindowMeter m;
    m.Meter.ShowPeaks = 0;
    m.Meter.LowLimit = c.low;
    m.Meter.HighLimit = c.high;
    ExpectedFrame expected(kMeterWidth, H);
    for (int band = 0; band < 16; ++band)
      expected.Bar(band, 30, c.colours);
    EXPECT_TRUE(SameFrame(m.Draw(AllBands(60)), expected.Pixels()))
        << "limits " << c.low << ", " << c.high;
  }
}

TEST(MeterFrame, SettingsShapeTheFrame) {
  // Geometry, colours and limits all differ from the window's: band i covers
  // columns 1 + 12i .. 3 + 12i; limits 4 and 8 make k 0-1 low, 2-3 mid, 4+ high.
  const TColor back = 0x00112233, low = 0x00010101, mid = 0x00020202, high = 0x00030303;
  TSpectrum meter(40, 30, 3);
  meter.BackColor = back;
  meter.LowColor = low;
  meter.MidColor = mid;
  meter.HighColor = high;
  meter.LowLimit = 4;
  meter.HighLimit = 8;
  meter.LeftMargin = 1;
  meter.Step = 6;
  meter.BarWidth = 3;
  Raster target(40, 30);
  meter.Draw(&target, std::vector<float>{0, 6, 20});

  const SegmentColours colours{.LastLowK = 1, .LastMidK = 3, .Low = low, .Mid = mid, .High = high};
  ExpectedFrame expected(40, 30, back, {.LeftMargin = 1, .Step = 6, .BarWidth = 3});
  expected.Marker(0, 25, low).Bar(0, 0, colours);
  expected.Marker(1, 19, low).Bar(1, 3, colours);
  expected.Marker(2, 5, low).Bar(2, 10, colours);
  EXPECT_TRUE(SameFrame(target, expected.Pixels()));
}

TEST(MeterFrame, HiddenMarkersKeepTheirHeights) {
  // The markers sink to 29, are hidden for 60 frames of loud and quiet levels
  // (ShowPeaks 0, then 2: anything but 1 hides them), and carry on from 29.
  WindowMeter shown;
  WindowMeter neverShown;
  neverShown.Meter.ShowPeaks = 0;
  auto both = [&](float level) {
    neverShown.Draw(AllBands(level));
    return shown.Draw(AllBands(level));
  };
  for (float level : {30.0f, 0.0f, 0.0f})
    both(level);

  for (int frame = 0; frame < 60; ++frame) {
    shown.Meter.ShowPeaks = frame < 30 ? 0 : 2;
    // Loud frames first, then silence long enough for the bars to settle.
    const float level = frame < 30 && frame % 2 == 0 ? 60.0f : 0.0f;
    ASSERT_TRUE(SameFrame(both(level), neverShown.Target)) << "hidden frame " << frame;
  }

  shown.Meter.ShowPeaks = 1;
  // 28.5, 28 and 27.5 all round to 28; 27 is the first to show a row lower.
  const int rows[] = {H - 33, H - 33, H - 33, H - 32};
  for (int row : rows) {
    ExpectedFrame expected(kMeterWidth, H);
    for (int band = 0; band < 16; ++band)
      expected.Marker(band, row, clYellow).Bar(band, 0);
    ASSERT_TRUE(SameFrame(shown.Draw(AllBands(0)), expected.Pixels()));
  }
}

TEST(MeterFrame, TallBarsAreClippedAtTheTop) {
  // A level of 200 makes 101 segments; only rows >= 0 show, and the marker
  // (row H - 205) not at all. Even and odd heights clip at different segments.
  for (int height : {81, 80, 2, 1}) {
    WindowMeter m(height);
    ExpectedFrame expected(kMeterWidth, height);
    for (int band = 0; band < 16; ++band)
      expected.Bar(band, 100);
    EXPECT_TRUE(SameFrame(m.Draw(AllBands(200)), expected.Pixels())) << "height " << height;
  }
}

TEST(MeterFrame, HighMarkerSinksBackIntoView) {
  // From 200, half a pixel a frame: 246 silent frames leave it at 77 (row -1),
  // the 247th at 76.5, which rounds to 76: row 0, red.
  WindowMeter m;
  m.Draw(AllBands(200));
  ExpectedFrame barsOnly(kMeterWidth, H);
  for (int band = 0; band < 16; ++band)
    barsOnly.Bar(band, 0);
  for (int frame = 1; frame < 246; ++frame)
    m.Draw(AllBands(0));
  ASSERT_TRUE(SameFrame(m.Draw(AllBands(0)), barsOnly.Pixels()));
  for (int band = 0; band < 16; ++band)
    barsOnly.Marker(band, 0, clRed);
  EXPECT_TRUE(SameFrame(m.Draw(AllBands(0)), barsOnly.Pixels()));
}

TEST(MeterFrame, OnlyTheFirstBandCountLevelsCount) {
  // Three bands: the levels beyond the third have no effect; levels missing
  // from a short array count as 0.
  WindowMeter m(H, 3);
  ExpectedFrame expected(kMeterWidth, H);
  expected.Marker(0, H - 15, clGreen).Bar(0, 5);
  expected.Marker(1, H - 25, clGreen).Bar(1, 10);
  expected.Marker(2, H - 35, clGreen).Bar(2, 15);
  std::vector<float> levels(16, 60.0f);
  levels[0] = 10;
  levels[1] = 20;
  levels[2] = 30;
  EXPECT_TRUE(SameFrame(m.Draw(levels), expected.Pixels()));

  // Bands 1 and 2 fall from their first levels as if given 0: bars 8.5 and
  // 13.5 round to 8 and 14, markers sink to 19.5 (green) and 29.5 (yellow).
  WindowMeter shortOfLevels(H, 3);
  shortOfLevels.Draw(std::vector<float>{10, 20, 30});
  ExpectedFrame missing(kMeterWidth, H);
  missing.Marker(0, H - 15, clGreen).Bar(0, 5);
  missing.Marker(1, H - 25, clGreen).Bar(1, 8);
  missing.Marker(2, H - 35, clYellow).Bar(2, 14);
  EXPECT_TRUE(SameFrame(shortOfLevels.Draw(std::vector<float>{10}), missing.Pixels()));
}

} // namespace
