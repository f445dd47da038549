// SPDX-License-Identifier: GPL-3.0-or-later
// Byte images of audio files, sound and broken: WAV files built field by
// field so any header value can be wrong, MP3 streams of silent frames, and
// the table of hostile files the decoder and the player must survive. Shared
// by the tests and the fuzzers' seed corpus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kWavPcm = 1;
inline constexpr std::uint16_t kWavFloat = 3;

// The header fields of a WAV file; unset sizes are computed from the data.
struct WavLayout {
  std::uint16_t format = kWavPcm;
  std::uint16_t channels = 2;
  std::uint32_t rate = 44100;                   // Hz
  std::uint16_t bits = 16;                      // per sample
  std::optional<std::uint16_t> blockAlign = {}; // bytes per frame
  std::optional<std::uint32_t> riffSize = {};   // bytes after the RIFF size field
  std::optional<std::uint32_t> dataSize = {};   // bytes the data chunk claims
};

Bytes WavFile(const WavLayout& layout, const Bytes& data);

// Interleaved 16-bit samples of a sine on every channel; amplitude in 0..1.
Bytes Pcm16Sine(std::uint32_t rate, int channels, double seconds, double hz, double amplitude);
// The samples as little-endian 32-bit floats.
Bytes FloatSamples(const std::vector<float>& samples);
// A 16-bit stereo 44.1 kHz WAV file of a sine.
Bytes SineWav(double seconds, double hz, double amplitude);

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo; every frame is
// silent (zero side information).
inline constexpr std::size_t kMp3FrameBytes = 417;
Bytes SilentMp3(int frames);
// An ID3v2.3 tag with a title frame and padding.
Bytes Id3Tag();

// Deterministic noise.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);

// What the player must make of a file.
enum class Outcome {
  Fails,  // no stream, one line on standard error
  Plays,  // a stream that yields frames
  Either, // may play what it can or fail, as long as it does so cleanly
};

struct HostileFile {
  std::string name; // also the file name, with its extension
  Bytes bytes;
  Outcome outcome;
  // Upper bound on the file's frames at its own rate, when it plays; 0 when
  // there is nothing to say.
  std::size_t maxFileFrames = 0;
  std::uint32_t fileRate = 44100; // Hz, for maxFileFrames
};

std::vector<HostileFile> HostileFiles();
