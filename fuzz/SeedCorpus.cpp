// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzers' seed corpus: small sound files of every format and
// layout the decoder reads, the hostile files of the tests, and level sequences for the
// meter. Usage: fuzz_seeds DIR (writes DIR/decode/ and DIR/meter/).
#include "EncodedSound.h"
#include "HostileFiles.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>

namespace fs = std::filesystem;

namespace {

// Applied to the hostile files only; the generated sounds are kept small by their short durations.
constexpr std::size_t kMaxSeedBytes = 64 * 1024;

// A sine in any integer width (8-bit is unsigned, as WAV stores it) or float.
Bytes Samples(const WavLayout& layout, double seconds) {
  // The fraction of a frame is dropped: 0.02 s at 8000 Hz gives 160 frames.
  const auto frames = static_cast<std::size_t>(seconds * layout.rate);
  Bytes b;
  for (std::size_t i = 0; i < frames; ++i) {
    const double v =
        0.7 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / layout.rate);
    // Every channel gets the same value, interleaved frame by frame.
    for (int c = 0; c < layout.channels; ++c) {
      if (layout.format == kWavFloat) {
        const Bytes f = FloatSamples({static_cast<float>(v)});
        b.insert(b.end(), f.begin(), f.end());
        continue;
      }
      const int bytes = layout.bits / 8;
      // Scaled to the largest positive value of the width, so the 0.7 peak cannot overflow. In 8
      // bits it is 0.7 * 127 = 88.9, rounded to 89.
      const auto s =
          static_cast<std::int64_t>(std::llround(v * (std::pow(2.0, layout.bits - 1) - 1)));
      if (bytes == 1) {
        // Adding 128 moves the signed value into the unsigned range, so the peaks of 89 and -89
        // become 217 and 39.
        b.push_back(static_cast<std::uint8_t>(s + 128));
        continue;
      }
      // Low byte first, as WAV needs. The cast to unsigned keeps the two's complement bits, so -2
      // in 16 bits is written as FE FF.
      for (int k = 0; k < bytes; ++k)
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(s) >> (8 * k)));
    }
  }
  return b;
}

// Builds an input in the order MeterFuzz reads it: mode byte, geometry, then frames. Geometry must
// be given exactly when mode bit 0 is set, and must then be ten bytes; otherwise the reader takes
// frame bytes for geometry or the reverse.
Bytes Levels(std::initializer_list<std::pair<std::uint8_t, float>> frames, std::uint8_t mode = 0,
             Bytes geometry = {}) {
  Bytes b = {mode};
  b.insert(b.end(), geometry.begin(), geometry.end());
  for (auto [control, level] : frames) {
    b.push_back(control);
    // 16 bands and 4 levels beyond them, rising across the bands.
    std::vector<float> row;
    // The eighth value equals the given level. A level of 40 runs from 5 in the first band to 80
    // in the sixteenth and 100 in the last extra one.
    for (int i = 0; i < 20; ++i)
      row.push_back(level * static_cast<float>(i + 1) / 8.0f);
    const Bytes f = FloatSamples(row);
    b.insert(b.end(), f.begin(), f.end());
  }
  return b;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path decode = fs::path(argv[1]) / "decode";
  const fs::path meter = fs::path(argv[1]) / "meter";
  // Missing parents are made too, and a folder that already exists is no error, so the tool can be
  // run again on the same DIR.
  fs::create_directories(decode);
  fs::create_directories(meter);

  const WavLayout layouts[] = {
      {.channels = 2, .rate = 44100, .bits = 16},
      {.channels = 1, .rate = 8000, .bits = 8},
      {.channels = 2, .rate = 48000, .bits = 24},
      {.channels = 1, .rate = 96000, .bits = 32},
      {.channels = 6, .rate = 48000, .bits = 16},
      {.format = kWavFloat, .channels = 1, .rate = 22050, .bits = 32},
  };
  // The number in the name follows the table order, so inserting a layout in the middle renames
  // the seeds after it.
  int n = 0;
  for (const WavLayout& layout : layouts)
    WriteBytes(decode / ("sound-" + std::to_string(n++) + ".wav"),
               WavFile(layout, Samples(layout, 0.02)));
  WriteBytes(decode / "silent.mp3", SilentMp3(8));
  // Real files of every other format, encoded by libsndfile.
  const struct {
    const char* Name;
    SoundEncoding Encoding;
    double Seconds;
  } encoded[] = {
      {"tone-44100-stereo.mp3", {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2}, 0.1},
      {"tone-22050-mono.mp3", {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1}, 0.1},
      {"tone-8000-mono.mp3", {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 8000, 1}, 0.2},
      {"tone-s16-stereo.aiff", {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2}, 0.05},
      {"tone-f32-mono.aifc", {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 22050, 1}, 0.05},
      {"tone-ulaw-6ch.aifc", {SF_FORMAT_AIFF | SF_FORMAT_ULAW, 8000, 6}, 0.05},
      {"tone-s16-stereo.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2}, 0.2},
      {"tone-s24-mono.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 1}, 0.1},
      {"tone-s16-6ch.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 6}, 0.1},
      {"tone-stereo.ogg", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2}, 0.5},
      {"tone-mono.ogg", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 1}, 0.5},
      {"tone-3ch.ogg", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 3}, 0.3},
      {"tone-stereo.opus", {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2}, 0.5},
      {"tone-mono.opus", {SF_FORMAT_OGG | SF_FORMAT_OPUS, 8000, 1}, 0.5},
      {"tone-6ch.opus", {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 6}, 0.3},
  };
  for (const auto& e : encoded)
    WriteBytes(decode / e.Name, EncodedTone(e.Encoding, e.Seconds));
  // The tag goes in front of the same silent frames, so the decoder has to get past it to reach
  // the audio.
  Bytes tagged = Id3Tag();
  const Bytes frames = SilentMp3(8);
  tagged.insert(tagged.end(), frames.begin(), frames.end());
  WriteBytes(decode / "tagged.mp3", tagged);
  // Empty files are left out along with those above the size limit.
  for (const HostileFile& file : HostileFiles())
    if (!file.bytes.empty() && file.bytes.size() <= kMaxSeedBytes)
      WriteBytes(decode / file.name, file.bytes);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  WriteBytes(meter / "silence", Levels({{0, 0}, {0, 0}, {0, 0}}));
  // One loud frame followed by silence, which leaves the later frames to show how the bars and
  // peaks fall.
  WriteBytes(meter / "burst", Levels({{0, 60}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  // Control bit 0 toggles ShowPeaks, here on the second and fourth frames. 0x80 in the last passes
  // only 8 levels for the 16 bands.
  WriteBytes(meter / "clicks", Levels({{0, 30}, {1, 10}, {0, 0}, {1, 50}, {0, 0}, {0x80, 40}}));
  WriteBytes(meter / "tall", Levels({{0, 200}, {0, 1e9f}, {0, -1e9f}, {0, 0}}));
  WriteBytes(meter / "not-finite", Levels({{0, nan}, {0, inf}, {0, -inf}, {0, 5}}));
  // Control bit 1 stores control >> 2 in ShowPeaks, so these frames set it to 7 and then to 1.
  WriteBytes(meter / "show-peaks-byte", Levels({{2 | (7 << 2), 30}, {2 | (1 << 2), 0}, {0, 0}}));
  // MeterFuzz subtracts 16 from the first two bytes and halves the third: 44 by 24 pixels with 8
  // bands. The last two are sixteenths, a peak fall of 0.5 and a bar fall of 1.5.
  WriteBytes(meter / "geometry",
             Levels({{0, 30}, {1, 0}, {0, 100}}, 1, {60, 40, 16, 3, 2, 1, 10, 20, 8, 24}));
  return 0;
}
