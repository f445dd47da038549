// SPDX-License-Identifier: GPL-3.0-or-later
// FrameSource::Seek: after a seek the frames are those that decoding from the
// start gives at that place, in every format (MP3 of constant and variable
// rate included, resampled files too), the length is the frames decoded, and
// a seek past the end leaves nothing to read.
#include "DecodedSound.h"
#include "EncodedSound.h"
#include "FrameSource.h"
#include "Scratch.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

constexpr int kOutputRate = 44100;

struct SeekCase {
  const char* Name;
  SoundEncoding Format;
  // Largest difference allowed between the frames after a seek and the same
  // frames decoded from the start: 0 for lossless files at the output rate,
  // rounding only for Vorbis; MP3's and Opus's decoders and the resampler
  // start afresh at the new place.
  float Tolerance;
  long SkippedFrames; // at the new place, before the comparison starts (the resampler settles)
  long LengthSlack;   // frames Length() may differ from what is decoded
};

const SeekCase kCases[] = {
    {"wav16", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2}, 0.0f, 0, 0},
    {"wav_mono_float", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1}, 0.0f, 0, 0},
    {"flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2}, 0.0f, 0, 0},
    // The resampler starts afresh at the nearest frame of the file before the place asked for.
    {"aiff_resampled", {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 48000, 2}, 0.05f, 400, 2},
    // libvorbisfile lands on the frame asked and decodes there what it
    // decodes from the start, as DecoderSeekTest finds at the file's rate.
    {"vorbis", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2}, 1e-6f, 0, 0},
    // Opus decodes at 48 kHz, so it is resampled here; and the Opus decoder
    // itself, after a seek, gives what a decode from the start gives there
    // only by degrees (DecoderSeekTest: 0.07 at first, half as much every
    // 20 ms): 1000 frames in, the two together stay within 0.05.
    {"opus", {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2}, 0.05f, 1000, 2},
    // A seek decodes the frames before the new place again.
    {"mp3_cbr",
     {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, SF_BITRATE_MODE_CONSTANT},
     2e-3f,
     0,
     0},
    {"mp3_vbr",
     {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, SF_BITRATE_MODE_VARIABLE},
     2e-3f,
     0,
     0},
};

class FrameSourceSeek : public testing::TestWithParam<SeekCase> {};

std::unique_ptr<FrameSource> Open(const std::string& path) {
  std::string error;
  auto source = FrameSource::OpenFile(path, kOutputRate, error);
  EXPECT_TRUE(source) << error;
  return source;
}

TEST_P(FrameSourceSeek, GivesTheFramesDecodingFromTheStartGivesThere) {
  const SeekCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("seek");
  // A sweep, so that every place in the file sounds different.
  const long frames = 4L * c.Format.Rate;
  WriteSound(path, c.Format, frames, [&](long i, int ch) {
    const double t = static_cast<double>(i) / c.Format.Rate;
    return static_cast<float>(0.4 * std::sin(2 * M_PI * (200 + 150 * t) * t + ch));
  });
  auto whole = Open(path);
  ASSERT_TRUE(whole);
  const std::vector<float> all = ReadAll(*whole);
  const auto decoded = static_cast<std::int64_t>(all.size() / 2);
  EXPECT_NEAR(static_cast<double>(whole->Length()), static_cast<double>(decoded),
              static_cast<double>(c.LengthSlack));

  auto source = Open(path);
  ASSERT_TRUE(source);
  constexpr long kCompared = 4096;
  // Forward, backward, to the start, and forward again from a later place.
  for (std::int64_t to : {std::int64_t{100000}, std::int64_t{30001}, std::int64_t{0},
                          decoded - 20000, std::int64_t{77777}}) {
    SCOPED_TRACE(to);
    ASSERT_TRUE(source->Seek(to));
    std::vector<float> got(2 * kCompared);
    ASSERT_EQ(source->Read(got.data(), kCompared), static_cast<std::size_t>(kCompared));
    ASSERT_LE(to + kCompared, decoded);
    float worst = 0.0f;
    for (long i = 2 * c.SkippedFrames; i < 2 * kCompared; ++i)
      worst = std::max(worst, std::fabs(got[i] - all[2 * to + i]));
    EXPECT_LE(worst, c.Tolerance);
  }
  // Past the end: nothing to read, as after the last frame.
  EXPECT_FALSE(source->Seek(decoded + 100000));
  float out[16];
  EXPECT_EQ(source->Read(out, 8), 0u);
  // And back into the file.
  ASSERT_TRUE(source->Seek(1000));
  EXPECT_EQ(source->Read(out, 8), 8u);
}

INSTANTIATE_TEST_SUITE_P(, FrameSourceSeek, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SeekCase>& c) { return c.param.Name; });

} // namespace
