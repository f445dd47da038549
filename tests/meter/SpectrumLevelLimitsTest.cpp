// SPDX-License-Identifier: GPL-3.0-or-later
// Levels no meter should meet: not a number, infinite, far beyond any raster.
// They must draw a sane frame, quickly, without undefined behaviour.
#include "ExpectedFrame.h"
#include "WindowMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int H = kMeterHeight;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

TEST(MeterLevelLimits, NotANumberDrawsLikeZero) {
  // Frame for frame the same as a meter given 0 wherever the level is NaN.
  const std::vector<float> sequence = {30, kNaN, kNaN, 60, kNaN, 0, kNaN};
  WindowMeter withNaN;
  WindowMeter withZero;
  for (std::size_t frame = 0; frame < sequence.size(); ++frame) {
    const float level = sequence[frame];
    withZero.Draw(AllBands(std::isnan(level) ? 0.0f : level));
    ASSERT_TRUE(SameFrame(withNaN.Draw(AllBands(level)), withZero.Target)) << "frame " << frame;
  }
}

TEST(MeterLevelLimits, HugeLevelsFillTheColumnAndHideTheMarker) {
  // One band a case. Huge positive levels light every visible segment and put
  // the marker out of sight; huge negative ones draw like 0. The bars then
  // sink from far above the raster, so the columns stay full through the
  // silence after, and the frame does not change.
  struct Case {
    float level;
    bool full;
  };
  const Case cases[] = {{kInf, true},    {-kInf, false}, {1e30f, true},       {-1e30f, false},
                        {kMax, true},    {-kMax, false}, {16777216.0f, true}, {2e9f, true},
                        {-2e9f, false},  {kNaN, false},  {200.0f, true},      {0.0f, false},
                        {-200.0f, false}};
  std::vector<float> levels;
  ExpectedFrame expected(kMeterWidth, H);
  for (const Case& c : cases) {
    const int band = static_cast<int>(levels.size());
    levels.push_back(c.level);
    if (c.full)
      expected.Bar(band, 40);
    else
      expected.Marker(band, H - 5, clGreen).Bar(band, 0);
  }
  WindowMeter m(H, static_cast<int>(levels.size()));
  ASSERT_TRUE(SameFrame(m.Draw(levels), expected.Pixels()));
  const std::vector<float> silence(levels.size(), 0.0f);
  for (int frame = 0; frame < 3; ++frame)
    ASSERT_TRUE(SameFrame(m.Draw(silence), expected.Pixels())) << "silent frame " << frame;
}

} // namespace
