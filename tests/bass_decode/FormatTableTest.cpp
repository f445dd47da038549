// SPDX-License-Identifier: GPL-3.0-or-later
// Every supported encoding at every rate and channel count decodes to the
// right length and content at the 44100 Hz output.
#include "ChannelMix.h"
#include "DecodedSound.h"
#include "EncodedSound.h"
#include "FrameSource.h"
#include "Scratch.h"
#include "StderrCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

constexpr int kOutputRate = 44100;

struct Encoding {
  const char* Name;
  int Format;
  double Tolerance; // tone amplitude, absolute
  bool Lossy;       // MP3, Vorbis, Opus: compared by their tones only
  int MaxChannels;
  int MaxRate;            // Hz
  bool OpusRates = false; // only the rates Opus codes: 8, 12, 16, 24 and 48 kHz
  // Six channels in Vorbis order: front left, centre, front right, rear left,
  // rear right, LFE, which the encoder keeps to low frequencies. Otherwise
  // the first two are left and right.
  bool VorbisOrder = false;
};

const Encoding kEncodings[] = {
    {"u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 0.01, false, 6, 192000},
    {"s16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.002, false, 6, 192000},
    {"s24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.002, false, 6, 192000},
    {"s32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 0.002, false, 6, 192000},
    {"f32", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.002, false, 6, 192000},
    {"f64", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0.002, false, 6, 192000},
    {"extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0.002, false, 6, 192000},
    {"alaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 0.01, false, 6, 192000},
    {"ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 0.01, false, 6, 192000},
    {"ima", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 0.02, false, 2, 192000},
    {"msadpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 0.02, false, 2, 192000},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.03, true, 2, 48000},
    {"aiff_s16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0.002, false, 6, 192000},
    {"aiff_s24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 0.002, false, 6, 192000},
    {"aifc_f32", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.002, false, 6, 192000},
    {"aifc_ulaw", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 0.01, false, 6, 192000},
    {"flac_s16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.002, false, 6, 192000},
    {"flac_s24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0.002, false, 6, 192000},
    {"flac_s8", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 0.01, false, 2, 48000},
    {"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.03, true, 6, 192000, false, true},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 0.03, true, 6, 48000, true, true},
};

bool OpusRate(int rate) {
  return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}

struct Case {
  Encoding Enc;
  int Rate;
  int Channels;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Encoding& e : kEncodings)
    for (int rate : {8000, 11025, 22050, 44100, 48000, 96000, 192000})
      for (int channels : {1, 2, 6})
        if (rate <= e.MaxRate && channels <= e.MaxChannels && (!e.OpusRates || OpusRate(rate)))
          cases.push_back({e, rate, channels});
  return cases;
}

// What each side should hold: the samples as libsndfile reads the file
// itself, mixed to stereo as ChannelMixTest checks by hand.
std::vector<float> ExpectedStereo(const std::string& path, int channels) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<float> raw(static_cast<std::size_t>(info.frames * channels));
  sf_readf_float(file, raw.data(), info.frames);
  sf_close(file);
  std::vector<float> stereo(static_cast<std::size_t>(2 * info.frames));
  MixToStereo(raw.data(), static_cast<std::size_t>(info.frames), channels, stereo.data());
  return stereo;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Enc.Name << ' ' << c.Rate << " Hz " << c.Channels << " ch";
}

class FormatTable : public testing::TestWithParam<Case> {};

TEST_P(FormatTable, LengthAndContent) {
  const Case& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("tone.bin"); // the name's ending tells nothing
  const long frames = c.Rate / 2;                // 0.5 s
  WriteSound(path, {c.Enc.Format, c.Rate, c.Channels}, frames,
             [&](long i, int ch) { return Tone(i, ch, c.Rate); });

  std::string error;
  auto source = FrameSource::OpenFile(path, kOutputRate, error);
  ASSERT_TRUE(source) << error;
  EXPECT_EQ(source->FileRate(), c.Enc.OpusRates ? 48000 : c.Rate); // Opus decodes at 48 kHz
  EXPECT_EQ(source->FileChannels(), c.Channels);
  const std::vector<float> out = ReadAll(*source);
  const long got = static_cast<long>(out.size() / 2);
  const double wanted = static_cast<double>(frames) * kOutputRate / c.Rate;

  if (c.Enc.Lossy) {
    // Gapless: no encoder delay or padding.
    EXPECT_NEAR(got, wanted, 2);
  } else {
    const std::vector<float> expected = ExpectedStereo(path, c.Channels);
    const double fileFrames = static_cast<double>(expected.size() / 2);
    // ADPCM rounds up to whole blocks.
    EXPECT_GE(fileFrames, frames);
    EXPECT_LE(fileFrames, frames + 4096);
    if (c.Rate == kOutputRate) {
      ASSERT_EQ(out.size(), expected.size());
      double worst = 0;
      for (std::size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - expected[i]));
      if (c.Channels <= 2)
        EXPECT_EQ(worst, 0.0) << "not bit-exact";
      else
        EXPECT_LT(worst, 1e-6);
    } else {
      EXPECT_NEAR(got, fileFrames * kOutputRate / c.Rate, 2);
    }
  }

  // Every channel's tone is heard where it should be, at its own frequency.
  const long first = kOutputRate * 15 / 100, count = kOutputRate / 5; // 0.15 s .. 0.35 s
  const double a = kToneAmplitude;
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side ? "right" : "left");
    auto level = [&](int ch) {
      return ToneAmplitude(out, side, ToneHz(ch), kOutputRate, first, count);
    };
    if (c.Channels == 1) {
      EXPECT_NEAR(level(0), a, c.Enc.Tolerance);
    } else if (c.Channels == 2) {
      EXPECT_NEAR(level(side), a, c.Enc.Tolerance);
      EXPECT_NEAR(level(1 - side), 0.0, c.Enc.Tolerance);
    } else {
      const int right = c.Enc.VorbisOrder ? 2 : 1;
      const int lfe = c.Enc.VorbisOrder ? 5 : -1;
      const double share = a / (c.Channels - 1);
      EXPECT_NEAR(level(side ? right : 0), share, c.Enc.Tolerance);
      EXPECT_NEAR(level(side ? 0 : right), 0.0, c.Enc.Tolerance);
      for (int ch = 1; ch < c.Channels; ++ch)
        if (ch != right && ch != lfe) {
          EXPECT_NEAR(level(ch), share, c.Enc.Tolerance) << "channel " << ch;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTable, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& case_info) {
                           return std::string(case_info.param.Enc.Name) + "_" +
                                  std::to_string(case_info.param.Rate) + "_" +
                                  std::to_string(case_info.param.Channels) + "ch";
                         });

} // namespace
