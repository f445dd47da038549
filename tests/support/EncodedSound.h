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
};

// sample(frame, channel) -> value. Nothing, and the reason in error, when
// libsndfile cannot write the format.
std::optional<Bytes> EncodeSound(const SoundEncoding& format, long frames,
                                 const std::function<float(long, int)>& sample, std::string& error);

// A sine of amplitude 0.5 on every channel, channel c at 440 Hz + c x 220 Hz;
// fails with an exception when libsndfile cannot write the format.
Bytes EncodedTone(const SoundEncoding& format, double seconds);
