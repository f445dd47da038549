// SPDX-License-Identifier: GPL-3.0-or-later
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Builds WAV bytes in memory by appending little-endian fields one after another. WavFile writes
// the header from a WavLayout and then the sample data, taking the layout's optional sizes where
// they are set and computing them otherwise. The sample makers return bare data bytes, which
// SineWav and FloatWav wrap in a header.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(tag[i]));
}

} // namespace

Bytes WavFile(const WavLayout& layout, const Bytes& data) {
  // Bytes per frame, for example 2 channels * 16 bits / 8 = 4. The default byte rate is computed
  // from it, so setting blockAlign changes that field too.
  const std::uint16_t align =
      layout.blockAlign.value_or(static_cast<std::uint16_t>(layout.channels * layout.bits / 8));
  const std::uint32_t dataSize = layout.dataSize.value_or(static_cast<std::uint32_t>(data.size()));
  Bytes b;
  PutTag(b, "RIFF");
  const auto fmtSize = static_cast<std::uint32_t>(16 + layout.fmtExtra.size());
  // Counts what follows this field: "WAVE" (4), the fmt chunk's header (8) and body, the data
  // chunk's header (8) and the data. A default layout with 100 data bytes gives 136. The real data
  // length counts here even when dataSize claims another.
  Put32(b, layout.riffSize.value_or(static_cast<std::uint32_t>(4 + 8 + fmtSize + 8 + data.size())));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, fmtSize);
  Put16(b, layout.format);
  Put16(b, layout.channels);
  Put32(b, layout.rate);
  Put32(b, layout.byteRate.value_or(layout.rate * align));
  Put16(b, align);
  Put16(b, layout.bits);
  b.insert(b.end(), layout.fmtExtra.begin(), layout.fmtExtra.end());
  PutTag(b, "data");
  Put32(b, dataSize);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes Pcm16Sine(std::uint32_t rate, int channels, double seconds, double hz, double amplitude) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  Bytes b;
  b.reserve(frames * static_cast<std::size_t>(channels) * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double v =
        amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
    for (int c = 0; c < channels; ++c)
      Put16(b, static_cast<std::uint16_t>(s));
  }
  return b;
}

Bytes FloatSamples(const std::vector<float>& samples) {
  Bytes b;
  b.reserve(samples.size() * 4);
  for (float f : samples) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    Put32(b, u);
  }
  return b;
}

Bytes Pcm16Samples(const std::vector<float>& samples) {
  Bytes b;
  b.reserve(samples.size() * 2);
  for (float f : samples) {
    // NaN is caught first, because clamp would hand it on and lround has no defined result for it.
    const float held = std::isnan(f) ? 0.0f : std::clamp(f, -1.0f, 1.0f);
    Put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(held * 32767))));
  }
  return b;
}

Bytes SineWav(double seconds, double hz, double amplitude) {
  return WavFile({}, Pcm16Sine(44100, 2, seconds, hz, amplitude));
}

Bytes FloatWav(std::uint32_t rate, std::uint16_t channels, const std::vector<float>& samples) {
  return WavFile({.format = kWavFloat, .channels = channels, .rate = rate, .bits = 32},
                 FloatSamples(samples));
}
