// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files encoded by libsndfile into memory, in any format it writes:
// WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 ...
#pragma once

#include "Bytes.h"

#include <functional>
#include <optional>
#include <string>

struct SoundEncoding {
  int Format = 0;   // libsndfile major | subtype
  int Rate = 44100; // Hz
  int Channels = 2;
  int BitrateMode = -1; // SF_BITRATE_MODE_*, or -1 for the library's default
  // Tags to write, where not empty (for MP3, libsndfile's writer takes them
  // as Latin-1).
  std::string Title = {};
  std::string Artist = {};
  std::string Album = {};
};

// sample(frame, channel) -> value. Nothing, and the reason in error, when
// libsndfile cannot write the format.
std::optional<Bytes> EncodeSound(const SoundEncoding& format, long frames,
                                 const std::function<float(long, int)>& sample, std::string& error);

// Written to path; fails with an exception, saying why, when libsndfile
// cannot write the format.
void WriteSound(const std::string& path, const SoundEncoding& format, long frames,
                const std::function<float(long, int)>& sample);

// The test tone: channel c at 440 Hz + c x 220 Hz, amplitude kToneAmplitude.
inline constexpr double kToneAmplitude = 0.5;
double ToneHz(int channel);
float Tone(long frame, int channel, int rate);

// The test tone encoded; fails with an exception when libsndfile cannot write
// the format.
Bytes EncodedTone(const SoundEncoding& format, double seconds);
