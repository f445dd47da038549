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
  // Huge positive levels light every visible segment and put the marker out
  // of sight; huge negative ones draw like 0. The bars then sink from far
  // above the raster, so the columns stay full through the silence after.
  const std::vector<float> levels = {kInf, -kInf, 1e30f, -1e30f, kMax,   -kMax, 16777216.0f,
                                     kNaN, 2e9f,  -2e9f, 0,      200.0f, 0,     kInf};
  const std::vector<bool> full = {true,  false, true,  false, true, false, true,
                                  false, true,  false, false, true, false, true};
  WindowMeter m(H, static_cast<int>(levels.size()));
  ExpectedFrame first(kMeterWidth, H);
  ExpectedFrame later(kMeterWidth, H);
  for (std::size_t band = 0; band < levels.size(); ++band) {
    const int b = static_cast<int>(band);
    if (full[band]) {
      first.Bar(b, 40);
      later.Bar(b, 40);
    } else {
      first.Marker(b, H - 5, clGreen).Bar(b, 0);
      later.Marker(b, H - 5, clGreen).Bar(b, 0);
    }
  }
  ASSERT_TRUE(SameFrame(m.Draw(levels), first.Pixels()));
  std::vector<float> silence(levels.size(), 0.0f);
  for (int frame = 0; frame < 3; ++frame)
    ASSERT_TRUE(SameFrame(m.Draw(silence), later.Pixels())) << "silent frame " << frame;
}

} // namespace
