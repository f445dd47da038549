// SPDX-License-Identifier: GPL-3.0-or-later
// Channel mapping and the full-scale guard of the decoded signal.
#include "ChannelMix.h"

#include "Frame.h"

#include <cfloat>
#include <cmath>

namespace {

// Converts decoded frames to stereo within full scale, and interleaved frames to mono for
// analysis. MixToStereo and KeepInFullScale pass samples through Clean, while MixToMono averages
// them as they are, so a NaN there makes its frame's mean NaN.
static_assert(kFrameChannels == 2, "MixToStereo writes a left and a right sample per frame");

// Branch-free so the loops vectorise: NaN and infinities fail both tests.
inline float Clean(float x) {
  const float a = std::fabs(x);
  // 1.5 becomes 1 and -3 becomes -1, while NaN and infinities become 0.
  const float clamped = a <= FLT_MAX ? std::copysign(1.0f, x) : 0.0f;
  return a <= 1.0f ? x : clamped;
}

} // namespace

void KeepInFullScale(float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = Clean(samples[i]);
}

void MixToStereo(const float* in, std::size_t frames, int channels, float* out) {
  if (channels == 2) {
    for (std::size_t i = 0; i < 2 * frames; ++i)
      out[i] = Clean(in[i]);
  } else if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i)
      out[2 * i] = out[2 * i + 1] = Clean(in[i]);
  } else if (channels > 2) {
    const auto n = static_cast<std::size_t>(channels);
    // Each side sums its own channel and the channels - 2 shared ones. With six channels at 0.5,
    // -0.5 and four times 0.25, shared is 1 and scale 1/5, giving 0.3 left and 0.1 right.
    const float scale = 1.0f / static_cast<float>(channels - 1);
    for (std::size_t i = 0; i < frames; ++i) {
      const float* frame = in + i * n;
      float shared = 0.0f;
      for (std::size_t c = 2; c < n; ++c)
        shared += Clean(frame[c]);
      // The outer Clean catches a mean that rounding pushes just past 1.
      out[2 * i] = Clean((Clean(frame[0]) + shared) * scale);
      out[2 * i + 1] = Clean((Clean(frame[1]) + shared) * scale);
    }
  }
}

void MixToMono(const float* interleaved, std::size_t frames, int channels, float* mono) {
  // Gives silence and keeps the division below from meeting a zero count.
  if (channels <= 0) {
    for (std::size_t i = 0; i < frames; ++i)
      mono[i] = 0.0f;
    return;
  }
  if (channels == 2) {
    for (std::size_t i = 0; i < frames; ++i)
      mono[i] = (interleaved[2 * i] + interleaved[2 * i + 1]) * 0.5f;
    return;
  }
  const auto n = static_cast<std::size_t>(channels);
  const float scale = 1.0f / static_cast<float>(channels);
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < n; ++c)
      sum += interleaved[i * n + c];
    mono[i] = sum * scale;
  }
}
