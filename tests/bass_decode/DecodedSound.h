// SPDX-License-Identifier: GPL-3.0-or-later
// What the decoding tests measure in decoded sound: every frame a FrameSource
// gives, and the amplitude of a tone in them.
#pragma once

#include <vector>

class FrameSource;

// Every frame the source gives, interleaved stereo.
std::vector<float> ReadAll(FrameSource& source);

// Amplitude of the sine at hz in side (0 left, 1 right) of stereo frames at
// rate, measured over [first, first + count) frames.
double ToneAmplitude(const std::vector<float>& stereo, int side, double hz, int rate, long first,
                     long count);
