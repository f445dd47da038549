// SPDX-License-Identifier: GPL-3.0-or-later
// The channel order of Vorbis and Opus streams, which share one: with three,
// five to eight channels the front right comes third (front left, centre,
// front right, ...). The down-mix takes the first two as left and right.
#pragma once

#include <cstddef>
#include <vector>

// Planes of frames samples each, one a channel, into interleaved samples
// with the front right moved second.
void Interleave(const float* const* planes, std::size_t frames, int channels,
                std::vector<float>& out);
// The same move in interleaved samples, in place.
void FrontRightSecond(float* samples, std::size_t frames, int channels);
