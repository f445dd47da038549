// SPDX-License-Identifier: GPL-3.0-or-later
// WAV files as bytes, built field by field so that any header value can be
// set, sound or wrong, and the samples to put in them.
#pragma once

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

inline constexpr std::uint16_t kWavPcm = 1;
inline constexpr std::uint16_t kWavFloat = 3;

// The header fields of a WAV file; unset sizes are computed from the data.
struct WavLayout {
  std::uint16_t format = kWavPcm;
  std::uint16_t channels = 2;
  std::uint32_t rate = 44100;                   // Hz
  std::uint16_t bits = 16;                      // per sample
  std::optional<std::uint16_t> blockAlign = {}; // bytes per frame
  std::optional<std::uint32_t> byteRate = {};   // bytes per second
  Bytes fmtExtra = {};                          // after the 16 bytes every fmt chunk has
  std::optional<std::uint32_t> riffSize = {};   // bytes after the RIFF size field
  std::optional<std::uint32_t> dataSize = {};   // bytes the data chunk claims
};

// RIFF header, a fmt chunk (16 bytes and fmtExtra) and a data chunk holding data.
Bytes WavFile(const WavLayout& layout, const Bytes& data);

// Interleaved 16-bit samples of a sine on every channel; amplitude in 0..1.
Bytes Pcm16Sine(std::uint32_t rate, int channels, double seconds, double hz, double amplitude);
// The samples as little-endian 32-bit floats.
Bytes FloatSamples(const std::vector<float>& samples);
// The samples as little-endian 16-bit integers, held to full scale; NaN is 0.
Bytes Pcm16Samples(const std::vector<float>& samples);
// A 16-bit stereo 44.1 kHz WAV file of a sine.
Bytes SineWav(double seconds, double hz, double amplitude);
// A 32-bit float WAV file of the samples (interleaved when channels > 1).
Bytes FloatWav(std::uint32_t rate, std::uint16_t channels, const std::vector<float>& samples);
