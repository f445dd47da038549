// SPDX-License-Identifier: GPL-3.0-or-later
// What the target surface receives: two whole-raster copies per frame, the
// first of them the bare background.
#include "ExpectedFrame.h"
#include "WindowMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TColor kBack = 0x00102030;
constexpr TColor kStale = 0x00ABABAB;

// A target that keeps a copy of itself at every change it is told of.
struct RecordingTarget {
  RecordingTarget(int width, int height) : Surface(width, height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        Surface.SetPixel(x, y, kStale);
    Surface.OnChanged = [this] { Snapshots.push_back(Surface); };
  }
  Raster Surface;
  std::vector<Raster> Snapshots;
};

TEST(MeterCopies, EachFrameCopiesTheBackgroundThenTheFinishedFrame) {
  WindowMeter m;
  m.Meter.BackColor = kBack;
  RecordingTarget target(kMeterWidth, kMeterHeight);
  const ExpectedFrame background(kMeterWidth, kMeterHeight, kBack);
  for (float level : {30.0f, 60.0f, 0.0f}) {
    target.Snapshots.clear();
    m.Meter.Draw(&target.Surface, AllBands(level));
    ASSERT_EQ(target.Snapshots.size(), 2u) << "level " << level;
    EXPECT_TRUE(SameFrame(target.Snapshots[0], background.Pixels())) << "level " << level;
    EXPECT_TRUE(SameFrame(target.Snapshots[1], m.Meter.Buffer())) << "level " << level;
    EXPECT_FALSE(SameFrame(target.Snapshots[1], background.Pixels())) << "level " << level;
  }
}

TEST(MeterCopies, EveryDrawGoesToTheTargetItIsGiven) {
  WindowMeter m;
  RecordingTarget first(kMeterWidth, kMeterHeight);
  RecordingTarget second(kMeterWidth, kMeterHeight);
  m.Meter.Draw(&first.Surface, AllBands(30));
  const Raster firstFrame = first.Surface;
  m.Meter.Draw(&second.Surface, AllBands(0));
  EXPECT_EQ(first.Snapshots.size(), 2u);
  EXPECT_EQ(second.Snapshots.size(), 2u);
  EXPECT_TRUE(SameFrame(first.Surface, firstFrame));
  EXPECT_TRUE(SameFrame(second.Surface, m.Meter.Buffer()));
}

TEST(MeterCopies, CopiesCoverTheMeterRectangleOfAnyTarget) {
  // From the target's top-left corner, W x H of it; the rest stays as it was.
  for (auto [width, height] : {std::pair{200, 100}, std::pair{100, 50}}) {
    WindowMeter m;
    RecordingTarget target(width, height);
    m.Meter.Draw(&target.Surface, AllBands(50));
    ASSERT_EQ(target.Snapshots.size(), 2u);
    const Raster& frame = m.Meter.Buffer();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(target.Surface.Pixel(x, y), frame.Contains(x, y) ? frame.Pixel(x, y) : kStale)
            << "target " << width << "x" << height << " at " << x << ", " << y;
  }
}

TEST(MeterCopies, MeterWithoutBandsShowsTheBackgroundTwicePerFrame) {
  // 0 bands, and a negative count, which counts as 0. Levels are ignored.
  for (int bands : {0, -3}) {
    TSpectrum meter(kMeterWidth, kMeterHeight, bands);
    meter.BackColor = kBack;
    RecordingTarget target(kMeterWidth, kMeterHeight);
    const ExpectedFrame background(kMeterWidth, kMeterHeight, kBack);
    meter.Draw(&target.Surface, AllBands(60));
    meter.Draw(&target.Surface, std::vector<float>{});
    ASSERT_EQ(target.Snapshots.size(), 4u) << bands << " bands";
    for (const Raster& snapshot : target.Snapshots)
      EXPECT_TRUE(SameFrame(snapshot, background.Pixels())) << bands << " bands";
  }
}

} // namespace
