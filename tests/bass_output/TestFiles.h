// SPDX-License-Identifier: GPL-3.0-or-later
// Audio files the tests write at run time: silence, then a cosine tone.
#pragma once

#include <string>
#include <vector>

struct ToneSpec {
  int rate = 44100;       // Hz
  int silentFrames = 0;   // before the tone
  int toneFrames = 44100; // length of the tone
  double hz = 440.0;
  double amplitude = 0.5; // of full scale
};

// Mono 32-bit float WAV.
std::vector<char> ToneWav(const ToneSpec& tone);
// Writes bytes to path; false on failure.
bool WriteFile(const std::string& path, const std::vector<char>& bytes);
