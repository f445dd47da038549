// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: sound files written through libsndfile at run time (in any
// format it writes, MP3 included), reading a FrameSource to the end, and the
// amplitude of a tone. The scratch folder, byte files and standard-error
// capture come from tests/support.
#pragma once

#include "Bytes.h"
#include "EncodedSound.h"
#include "Scratch.h"
#include "StderrCapture.h"

#include <functional>
#include <string>
#include <vector>

class FrameSource;

// sample(frame, channel) -> value. Fails the test (and returns false) when
// libsndfile cannot write the file.
bool WriteSound(const std::string& path, const SoundEncoding& format, long frames,
                const std::function<float(long, int)>& sample);

// Channel c of the test tones: 440 Hz + c x 220 Hz, amplitude kToneAmplitude.
inline constexpr double kToneAmplitude = 0.5;
double ToneHz(int channel);
float Tone(long frame, int channel, int rate);

// Every frame the source gives, interleaved stereo.
std::vector<float> ReadAll(FrameSource& source);

// Amplitude of the sine at hz in side (0 left, 1 right) of stereo frames at
// rate, measured over [first, first + count) frames.
double ToneAmplitude(const std::vector<float>& stereo, int side, double hz, int rate, long first,
                     long count);
