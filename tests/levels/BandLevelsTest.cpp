// SPDX-License-Identifier: GPL-3.0-or-later
// Band levels from FFT magnitudes: which bins each band sums, and the float
// arithmetic of the sum, the square root and the scale.
#include "BandLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Levels = std::vector<float>;

// Exactly kFftBinCount entries, so a read past bin 1024 shows under the
// address sanitizer. The levels start as NaN so that an unwritten one shows.
Levels Compute(const std::vector<float>& fft) {
  EXPECT_EQ(fft.size(), std::size_t{kFftBinCount});
  Levels levels(kBandCount, std::numeric_limits<float>::quiet_NaN());
  ComputeBandLevels(fft.data(), kBandEdgeValues.data(), levels.data());
  return levels;
}

std::vector<float> Bins(float value = 0.0f) {
  return std::vector<float>(kFftBinCount, value);
}

// The bins of each band, first and last included.
constexpr int kBandBins[kBandCount][2] = {{5, 8},     {8, 12},    {12, 17},   {17, 25},
                                          {25, 35},   {35, 50},   {50, 75},   {75, 100},
                                          {100, 125}, {125, 150}, {150, 175}, {175, 200},
                                          {200, 250}, {250, 300}, {300, 400}, {400, 1024}};

TEST(BandLevels, SilenceGivesZeroEverywhere) {
  EXPECT_EQ(Compute(Bins()), Levels(kBandCount, 0.0f));
}

TEST(BandLevels, EveryBinAtOneGivesFiftyTimesTheRootOfTheBinCount) {
  const int counts[kBandCount] = {4, 5, 6, 9, 11, 16, 26, 26, 26, 26, 26, 26, 51, 51, 101, 625};
  const Levels levels = Compute(Bins(1.0f));
  EXPECT_EQ(levels[0], 100.0f);
  EXPECT_NEAR(levels[1], 111.803398f, 1e-4f);
  EXPECT_EQ(levels[15], 1250.0f);
  for (int band = 0; band < kBandCount; ++band)
    EXPECT_FLOAT_EQ(levels[band], 50.0f * std::sqrt(float(counts[band]))) << "band " << band;
}

TEST(BandLevels, EachBinCountsInTheBandsThatHoldIt) {
  // One bin at 1.0 at a time: level 50 in every band whose range holds it
  // (both bands at an inner edge), 0 elsewhere; bins 0 to 4 in none.
  for (int bin = 0; bin < kFftBinCount; ++bin) {
    std::vector<float> fft = Bins();
    fft[bin] = 1.0f;
    Levels expected(kBandCount, 0.0f);
    for (int band = 0; band < kBandCount; ++band)
      if (bin >= kBandBins[band][0] && bin <= kBandBins[band][1])
        expected[band] = 50.0f;
    ASSERT_EQ(Compute(fft), expected) << "bin " << bin;
  }
}

TEST(BandLevels, BinsBelowFiveHaveNoEffectWhateverTheyHold) {
  std::vector<float> fft = Bins(0.25f);
  const Levels plain = Compute(fft);
  fft[0] = std::numeric_limits<float>::quiet_NaN();
  fft[1] = std::numeric_limits<float>::infinity();
  fft[2] = -1e30f;
  fft[3] = std::numeric_limits<float>::max();
  fft[4] = 7.0f;
  EXPECT_EQ(Compute(fft), plain);
  // An unchanged buffer gives the same levels again.
  EXPECT_EQ(Compute(fft), plain);
}

TEST(BandLevels, ArithmeticIsFloatRoundedAtEveryStep) {
  constexpr float kTiny = 0x1p-24f; // half an ulp of 1.0f
  struct Case {
    const char* name;
    std::vector<float> fft;
    int band;
    float level;
  };
  std::vector<Case> cases;
  {
    // Bin 1024 at 0.25 alone: band 15 is 50 * sqrt(0.25) = 25.
    std::vector<float> fft = Bins();
    fft[1024] = 0.25f;
    cases.push_back({"bin 1024 at 0.25", fft, 15, 25.0f});
  }
  {
    // 1.0 then 624 halves of an ulp: each addition rounds back to 1.0, where a
    // wider or reordered sum would reach 1 + 624 * 2^-24 and a level of 50.00093.
    std::vector<float> fft = Bins();
    fft[400] = 1.0f;
    for (int bin = 401; bin <= 1024; ++bin)
      fft[bin] = kTiny;
    cases.push_back({"small after large", fft, 15, 50.0f});
  }
  {
    // The same values the other way round add up exactly before the 1.0.
    std::vector<float> fft = Bins();
    for (int bin = 400; bin < 1024; ++bin)
      fft[bin] = kTiny;
    fft[1024] = 1.0f;
    cases.push_back({"small before large", fft, 15, 50.0f * std::sqrt(1.0f + 624 * kTiny)});
  }
  {
    // sqrt(1 + 2^-23) rounds to 1.0f, so the level is exactly 50; the root
    // and product in double would give 50.0000038.
    std::vector<float> fft = Bins();
    fft[5] = 0x1.000002p+0f;
    cases.push_back({"root rounded to float", fft, 0, 50.0f});
  }
  for (const Case& c : cases)
    EXPECT_EQ(Compute(c.fft)[c.band], c.level) << c.name;
}

TEST(BandLevels, AnInvertedBandSumsNothing) {
  // Band 0 runs from bin 9 down to 5: no step. The others are bin 5 alone.
  int edges[kBandEdgeCount];
  edges[0] = 9;
  for (int i = 1; i < kBandEdgeCount; ++i)
    edges[i] = 5;
  std::vector<float> fft = Bins();
  fft[5] = 4.0f;
  fft[9] = 4.0f;
  Levels levels(kBandCount, -1.0f);
  ComputeBandLevels(fft.data(), edges, levels.data());
  Levels expected(kBandCount, 100.0f);
  expected[0] = 0.0f;
  EXPECT_EQ(levels, expected);
}

} // namespace
