// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the band levels.
#include "BandLevels.h"

#include <cmath>

void ComputeBandLevels(const float* fft, const int* edges, float* levels) {
  for (int i = 0; i < kBandCount; ++i) {
    // Plain sum of magnitudes in float, rounded after every addition.
    float sum = 0.0f;
    for (int k = edges[i]; k <= edges[i + 1]; ++k)
      sum += fft[k];
    sum = std::sqrt(sum);
    levels[i] = sum * 50.0f;
  }
}
