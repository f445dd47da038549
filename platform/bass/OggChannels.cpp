// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a Vorbis or Opus stream's front right into second place.
#include "OggChannels.h"

#include <utility>

namespace {

// Brings samples into an order with front left and front right first, by swapping the second and
// third channels for the counts RightThird accepts; other counts pass unchanged.
bool RightThird(int channels) {
  return channels >= 3 && channels <= 8 && channels != 4;
}

} // namespace

void Interleave(const float* const* planes, std::size_t frames, int channels,
                std::vector<float>& out) {
  const auto n = static_cast<std::size_t>(channels);
  out.resize(frames * n);
  for (std::size_t c = 0; c < n; ++c) {
    const float* plane = planes[c];
    for (std::size_t i = 0; i < frames; ++i)
      out[i * n + c] = plane[i];
  }
  FrontRightSecond(out.data(), frames, channels);
}

void FrontRightSecond(float* samples, std::size_t frames, int channels) {
  if (!RightThird(channels))
    return;
  const auto n = static_cast<std::size_t>(channels);
  // With six channels, frame 1 swaps samples 7 and 8: the centre ends up third and later channels
  // stay put.
  for (std::size_t i = 0; i < frames; ++i)
    std::swap(samples[i * n + 1], samples[i * n + 2]);
}
