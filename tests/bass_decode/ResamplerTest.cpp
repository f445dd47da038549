// SPDX-License-Identifier: GPL-3.0-or-later
// SoxrResampler at the extreme ratio a header can state: libsoxr is never
// given more input than the output drained so far stands for, so its own
// counters stay far from overflowing however long the file is.
#include "SoxrResampler.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(SoxrResampler, TakesInputOnlyAsFastAsItsOutputIsDrained) {
  constexpr int kInRate = 1, kOutRate = 44100; // Hz
  constexpr std::size_t kInFrames = 100000;    // 27.8 hours: 4.41e9 frames at 44.1 kHz
  constexpr std::size_t kOutBlock = 4096;
  constexpr std::size_t kDrain = 1 << 24; // output frames read
  // Output frames the input held may stand for: libsoxr's own block of input
  // (about a thousand frames at this ratio) and one offer, far from 2^32.
  constexpr double kMostHeld = 1 << 26;
  std::string error;
  auto resampler = SoxrResampler::Create(kInRate, kOutRate, 2, error);
  ASSERT_TRUE(resampler) << error;
  std::vector<float> in(2 * kInFrames);
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(0.1 * std::sin(0.5 * static_cast<double>(i / 2)));
  std::vector<float> out(2 * kOutBlock);
  std::size_t consumed = 0, produced = 0;
  while (produced < kDrain) {
    std::size_t made = 0;
    consumed += resampler->Process(in.data() + 2 * consumed, kInFrames - consumed, out.data(),
                                   kOutBlock, made);
    produced += made;
    ASSERT_LE(static_cast<double>(consumed) * kOutRate / kInRate, produced + kMostHeld)
        << "after " << produced << " frames out";
  }
  for (float x : out)
    ASSERT_TRUE(std::isfinite(x));
}

} // namespace
