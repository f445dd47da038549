// SPDX-License-Identifier: GPL-3.0-or-later
// Building the byte images and the table of hostile files.
#include "HostileFiles.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(tag[i]));
}

Bytes Prefix(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + n);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr double kSeconds = 0.1;
constexpr std::size_t kSineFrames = 4410; // kSeconds at 44.1 kHz

} // namespace

Bytes SilentMp3(int frames) {
  Bytes frame(kMp3FrameBytes, 0);
  // Sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz, no padding;
  // joint stereo, original.
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  frame[3] = 0x44;
  Bytes b;
  for (int i = 0; i < frames; ++i)
    b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

Bytes Id3Tag() {
  const char title[] = "Hostile";
  Bytes body;
  PutTag(body, "TIT2");
  const std::uint32_t frameSize = 1 + sizeof title - 1;
  for (int i = 3; i >= 0; --i)
    body.push_back(static_cast<std::uint8_t>(frameSize >> (8 * i)));
  body.resize(body.size() + 3, 0); // no flags, ISO-8859-1
  body.insert(body.end(), title, title + sizeof title - 1);
  body.resize(256, 0);
  Bytes b = {'I', 'D', '3', 3, 0, 0};
  // Sizes in an ID3v2 header are syncsafe: 7 bits a byte, high byte first.
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int i = 3; i >= 0; --i)
    b.push_back(static_cast<std::uint8_t>((size >> (7 * i)) & 0x7F));
  return Concat(b, body);
}

std::vector<HostileFile> HostileFiles() {
  const Bytes sine = SineWav(kSeconds, 1000, 0.5);
  const Bytes sineData = Pcm16Sine(44100, 2, kSeconds, 1000, 0.5);

  // A sine of amplitude 0.5 with every kind of float that is not a sample.
  std::vector<float> odd;
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
  for (std::size_t i = 0; i < kSineFrames; ++i) {
    const auto v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 44100.0));
    odd.push_back(i % 7 == 0 ? specials[(i / 7) % std::size(specials)] : v);
    odd.push_back(i % 5 == 0 ? specials[(i / 5) % std::size(specials)] : v);
  }
  // Samples far beyond full scale, up to the largest float: a 441 Hz
  // square wave, which once held to full scale and resampled overshoots it.
  std::vector<float> huge;
  for (std::size_t i = 0; i < kSineFrames; ++i) {
    const float v = (i % 3 == 0 ? 3.0e38f : 1.0e30f) * ((i / 50) % 2 ? 1.0f : -1.0f);
    huge.push_back(v);
    huge.push_back(-v);
  }
  const WavLayout floatStereo{.format = kWavFloat, .bits = 32};

  WavLayout thousand;
  thousand.channels = 1000;
  const Bytes thousandData = Pcm16Sine(44100, 1000, 100.0 / 44100, 1000, 0.5);

  Bytes mp3Cut = SilentMp3(40);
  mp3Cut = Concat(mp3Cut, Prefix(SilentMp3(1), 200));

  const std::size_t mp3Frames = 1152; // per MPEG-1 Layer III frame

  return {
      {"empty.wav", {}, Outcome::Fails},
      {"empty.mp3", {}, Outcome::Fails},
      {"noise.wav", RandomBytes(4096, 1), Outcome::Either},
      {"noise.mp3", RandomBytes(4096, 2), Outcome::Either},
      {"cut-in-riff.wav", Prefix(sine, 10), Outcome::Fails},
      {"cut-in-fmt.wav", Prefix(sine, 30), Outcome::Fails},
      {"cut-in-data-header.wav", Prefix(sine, 40), Outcome::Either, 0},
      {"header-only.wav", Prefix(sine, 44), Outcome::Either, 0},
      {"data-claims-more.wav", WavFile({.dataSize = 10 * 44100 * 4}, sineData), Outcome::Plays,
       kSineFrames},
      {"riff-size-max.wav", WavFile({.riffSize = 0xFFFFFFFF}, sineData), Outcome::Plays,
       kSineFrames},
      {"data-size-max.wav", WavFile({.dataSize = 0xFFFFFFFF}, sineData), Outcome::Either,
       kSineFrames},
      {"zero-channels.wav", WavFile({.channels = 0}, sineData), Outcome::Fails},
      {"zero-rate.wav", WavFile({.rate = 0}, sineData), Outcome::Fails},
      {"thousand-channels.wav", WavFile(thousand, thousandData), Outcome::Either, 100},
      {"zero-block-align.wav", WavFile({.blockAlign = 0}, sineData), Outcome::Either, kSineFrames},
      {"wav-named.mp3", sine, Outcome::Plays, kSineFrames},
      {"mp3-cut-mid-frame.mp3", mp3Cut, Outcome::Plays, 41 * mp3Frames},
      {"id3-only.mp3", Id3Tag(), Outcome::Fails},
      {"float-nan-inf.wav", WavFile(floatStereo, FloatSamples(odd)), Outcome::Plays, kSineFrames},
      {"float-huge.wav", WavFile(floatStereo, FloatSamples(huge)), Outcome::Plays, kSineFrames},
  };
}
