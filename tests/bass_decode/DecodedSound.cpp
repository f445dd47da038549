// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodedSound.h"

#include "FrameSource.h"

#include <cmath>
#include <numbers>

// Drains a source block by block until a read gives no frames, and measures a tone by correlating
// one side with a cosine and a sine, so the tone's phase does not matter.
std::vector<float> ReadAll(FrameSource& source) {
  std::vector<float> all;
  std::vector<float> block(2 * 1000);
  for (;;) {
    const std::size_t n = source.Read(block.data(), 1000);
    if (n == 0)
      return all;
    all.insert(all.end(), block.begin(), block.begin() + static_cast<long>(2 * n));
  }
}

double ToneAmplitude(const std::vector<float>& stereo, int side, double hz, int rate, long first,
                     long count) {
  double re = 0.0;
  double im = 0.0;
  for (long i = first; i < first + count; ++i) {
    const auto index = static_cast<std::size_t>(2 * i + side);
    // Frames past the end count as silence, so a short decode lowers the result.
    const double x = index < stereo.size() ? stereo[index] : 0.0;
    const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += x * std::cos(phase);
    im += x * std::sin(phase);
  }
  // Over 8820 frames a tone of amplitude 0.5 sums to about 0.5 * 8820 / 2 = 2205, which this
  // scales back to 0.5.
  return 2.0 * std::hypot(re, im) / static_cast<double>(count);
}
