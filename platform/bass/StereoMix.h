// SPDX-License-Identifier: GPL-3.0-or-later
// Turns decoded frames of any channel count into clean stereo: mono goes to
// both sides; with more than two channels the first two stay left and right
// and every further channel is heard on both sides, each side the mean of
// its channels. Samples that are not finite count as 0; the result lies in
// [-1, 1].
#pragma once

#include <cstddef>

// in: frames x channels interleaved; out: frames x 2. in and out may be the
// same buffer only when channels is 2.
void MixToStereo(const float* in, std::size_t frames, int channels, float* out);

// Not finite -> 0, then clamped to [-1, 1], in place.
void KeepInFullScale(float* samples, std::size_t count);
