// SPDX-License-Identifier: GPL-3.0-or-later
// The mono mix the analyser is fed.
#include "ChannelMix.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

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

} // namespace
