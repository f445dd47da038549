// SPDX-License-Identifier: GPL-3.0-or-later
// Mixing between channel counts: decoded frames of any count into the
// library's clean stereo frames, and those frames into the mono signal the
// FFT request analyses.
#pragma once

#include <cstddef>

// Mono goes to both sides; with more than two channels the first two stay
// left and right and every further channel is heard on both sides, each side
// the mean of its channels. Samples that are not finite count as 0; the result
// lies in [-1, 1]. in: frames x channels interleaved; out: frames x
// kFrameChannels. in and out may be the same buffer only when channels is 2.
void MixToStereo(const float* in, std::size_t frames, int channels, float* out);

// The mean of each frame's channels. in: frames x channels interleaved.
void MixToMono(const float* interleaved, std::size_t frames, int channels, float* mono);

// Not finite -> 0, then clamped to [-1, 1], in place.
void KeepInFullScale(float* samples, std::size_t count);
