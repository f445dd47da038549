// SPDX-License-Identifier: GPL-3.0-or-later
// The FFT contract the meter relies on.
#include "Analyser.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

constexpr std::size_t N = Analyser::kSize;

std::vector<float> Magnitudes(const std::vector<float>& in) {
  Analyser analyser;
  std::vector<float> out(Analyser::kBins, -1.0f);
  analyser.Magnitudes(in.data(), out.data());
  return out;
}

TEST(Analyser, CentredFullScaleSineGivesOneAndHalfBeside) {
  for (std::size_t bin : {2u, 10u, 100u, 511u, 1022u}) {
    for (double phase : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << "bin " << bin << " phase " << phase);
      std::vector<float> in(N);
      for (std::size_t n = 0; n < N; ++n)
        in[n] = static_cast<float>(std::sin(2 * std::numbers::pi * bin * n / N + phase));
      const std::vector<float> out = Magnitudes(in);
      EXPECT_NEAR(out[bin], 1.0f, 1e-4);
      EXPECT_NEAR(out[bin - 1], 0.5f, 1e-4);
      EXPECT_NEAR(out[bin + 1], 0.5f, 1e-4);
      for (std::size_t k = 0; k < Analyser::kBins; ++k)
        if (k + 1 < bin || k > bin + 1) {
          ASSERT_NEAR(out[k], 0.0f, 1e-4) << "bin " << k;
        }
    }
  }
}

TEST(Analyser, SilenceGivesZeroInEveryBin) {
  const std::vector<float> out = Magnitudes(std::vector<float>(N, 0.0f));
  for (float x : out)
    ASSERT_EQ(x, 0.0f);
}

TEST(Analyser, OneInstanceGivesTheSameAnswerEveryCall) {
  // The plan's buffers are reused; nothing from one call may leak into the next.
  std::vector<float> loud(N), quiet(N, 0.0f);
  for (std::size_t n = 0; n < N; ++n)
    loud[n] = static_cast<float>(std::sin(0.3 * n));
  Analyser analyser;
  std::vector<float> first(Analyser::kBins), again(Analyser::kBins);
  analyser.Magnitudes(loud.data(), first.data());
  analyser.Magnitudes(quiet.data(), again.data());
  EXPECT_EQ(*std::max_element(again.begin(), again.end()), 0.0f);
  analyser.Magnitudes(loud.data(), again.data());
  EXPECT_EQ(first, again);
}

// A block is past the end once its first frame is: a file of 1000 frames
// still sounds in the block that ends at 3047, which holds its last frame.
TEST(Analyser, WindowPastEndOnceItsFirstFrameIs) {
  const struct {
    std::int64_t windowEnd, fileFrames;
    bool past;
  } cases[] = {
      {3047, 1000, false}, {3048, 1000, true}, {1'000'000, 1000, true},
      {2047, 0, false},    {2048, 0, true},    {0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowPastEnd(c.windowEnd, c.fileFrames), c.past)
        << "block ending at " << c.windowEnd << ", file of " << c.fileFrames;
}

} // namespace
