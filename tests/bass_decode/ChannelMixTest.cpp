// SPDX-License-Identifier: GPL-3.0-or-later
// The mixes between channel counts and the full-scale guard, against values
// worked out by hand.
#include "ChannelMix.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Mono on both sides; stereo as it is; from three channels on, the first two
// are left and right and each further one is shared by both, each side the
// mean of its channels (three channels: halves, six: fifths). What is not
// finite counts as 0, and every side stays within full scale.
TEST(MixToStereo, EachSideIsTheMeanOfItsChannels) {
  const struct {
    const char* What;
    int Channels;
    std::vector<float> In;
    std::vector<float> Out;
  } cases[] = {
      {"mono",
       1,
       {0.5f, -0.25f, 1.5f, -2.0f},
       {0.5f, 0.5f, -0.25f, -0.25f, 1.0f, 1.0f, -1.0f, -1.0f}},
      {"stereo", 2, {0.25f, -0.75f, 1.5f, -3.0f}, {0.25f, -0.75f, 1.0f, -1.0f}},
      {"three",
       3,
       {0.5f, -0.5f, 0.25f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f},
       {0.375f, -0.125f, 1.0f, 1.0f, -0.5f, -0.5f}},
      {"six",
       6,
       {1.0f,  0.0f,  0.25f, 0.25f, 0.25f, 0.25f, //
        0.5f,  -0.5f, 0.0f,  0.0f,  0.0f,  0.0f,  //
        1.0f,  1.0f,  1.0f,  1.0f,  1.0f,  1.0f,  //
        -1.0f, 1.0f,  -1.0f, -1.0f, -1.0f, -1.0f},
       {0.4f, 0.2f, 0.1f, -0.1f, 1.0f, 1.0f, -1.0f, -0.6f}},
      {"mono, not finite", 1, {kNaN, kInf}, {0.0f, 0.0f, 0.0f, 0.0f}},
      {"stereo, not finite", 2, {kNaN, 0.5f, kInf, -kInf}, {0.0f, 0.5f, 0.0f, 0.0f}},
      {"three, not finite", 3, {0.5f, kNaN, kNaN}, {0.25f, 0.0f}},
      {"six, not finite", 6, {0.5f, 0.5f, kNaN, 0.5f, -kInf, 0.0f}, {0.2f, 0.2f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::size_t frames = c.In.size() / static_cast<std::size_t>(c.Channels);
    ASSERT_EQ(c.Out.size(), 2 * frames);
    std::vector<float> stereo(2 * frames, 99.0f);
    MixToStereo(c.In.data(), frames, c.Channels, stereo.data());
    EXPECT_EQ(stereo, c.Out);
  }
}

// Stereo may be cleaned where it lies.
TEST(MixToStereo, StereoInPlace) {
  std::vector<float> samples{kNaN, 0.5f, 2.0f, -0.25f};
  MixToStereo(samples.data(), 2, 2, samples.data());
  EXPECT_EQ(samples, (std::vector<float>{0.0f, 0.5f, 1.0f, -0.25f}));
}

// Mixes small interleaved blocks of 1, 2 and 4 channels and compares exactly, which works because
// every mean is a binary fraction: (1 + 1 + 1 - 1) / 4 = 0.5.
TEST(MixToMono, MeanOfEachFramesChannels) {
  const struct {
    int Channels;
    std::vector<float> In;
    std::vector<float> Out;
  } cases[] = {
      {1, {0.5f, -0.25f}, {0.5f, -0.25f}},
      {2, {1.0f, 0.0f, -0.5f, -0.5f, 0.25f, -0.25f}, {0.5f, -0.5f, 0.0f}},
      {4, {1.0f, 1.0f, 1.0f, -1.0f, 0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Channels);
    // Prefilled with 99 so that a sample the mix fails to write cannot pass for a mean.
    std::vector<float> mono(c.Out.size(), 99.0f);
    MixToMono(c.In.data(), mono.size(), c.Channels, mono.data());
    EXPECT_EQ(mono, c.Out);
  }
}

TEST(KeepInFullScale, NotFiniteIsSilenceAndTheRestIsClamped) {
  std::vector<float> samples{kNaN, kInf, -kInf, 2.0f, -1.5f, -0.5f, 1.0f};
  KeepInFullScale(samples.data(), samples.size());
  EXPECT_EQ(samples, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, -1.0f, -0.5f, 1.0f}));
}

} // namespace
