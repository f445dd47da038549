// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile and odd files through the decoder: each plays what it can or fails
// with a one-line reason, quickly, silently, and nothing it yields is beyond
// full scale.
#include "Frame.h"
#include "FrameSource.h"
#include "HostileFiles.h"
#include "Scratch.h"
#include "StderrCapture.h"
#include "TestName.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kRates[] = {44100, 48000};

struct Drained {
  std::size_t frames = 0;
  std::size_t bad = 0; // samples not finite or beyond full scale
  float peak = 0.0f;
};

// Reads to the end, at most limit frames.
Drained Drain(FrameSource& source, std::size_t limit = 1 << 24) {
  Drained d;
  std::vector<float> block(4096 * kFrameChannels);
  while (d.frames < limit) {
    const std::size_t n = source.Read(block.data(), std::min<std::size_t>(4096, limit - d.frames));
    if (n == 0)
      break;
    d.frames += n;
    for (std::size_t i = 0; i < n * kFrameChannels; ++i) {
      const float s = block[i];
      if (!std::isfinite(s) || std::fabs(s) > 1.0f)
        ++d.bad;
      else
        d.peak = std::max(d.peak, std::fabs(s));
    }
  }
  return d;
}

// Some builds of libFLAC (Debian testing's 1.5.0, built without NDEBUG) trace
// their seeking and short reads to standard error themselves, with no way to
// turn it off. Those lines, and only those, are the library's and not ours.
std::string WithoutFlacTrace(const std::string& text) {
  static const std::regex trace(
      "(Rewinding, seeking (not )?necessary|Bitreader was [0-9]+ bytes short)\n");
  return std::regex_replace(text, trace, "");
}

void ExpectOneLineReason(const std::string& error) {
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

class HostileDecode : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileDecode, PlaysWhatItCanOrFailsCleanly) {
  const HostileFile& file = GetParam();
  ScratchDir dir;
  const fs::path path = dir.Path() / file.name;
  WriteBytes(path, file.bytes);

  for (int rate : kRates) {
    SCOPED_TRACE(rate);
    Watchdog watchdog(10s, file.name);
    StderrCapture stderrText;
    std::string error;
    auto source = FrameSource::OpenFile(path, rate, error);
    Drained d;
    if (source)
      d = Drain(*source);
    // The reason is the caller's to print; the decoder's libraries say nothing.
    EXPECT_EQ(WithoutFlacTrace(stderrText.Take()), "");

    if (!source) {
      EXPECT_NE(file.outcome, Outcome::Plays) << "failed: " << error;
      ExpectOneLineReason(error);
      continue;
    }
    EXPECT_NE(file.outcome, Outcome::Fails) << "opened, " << d.frames << " frames";
    EXPECT_EQ(d.bad, 0u);
    if (file.outcome == Outcome::Plays) {
      EXPECT_GT(d.frames, 0u);
    }
    const double heard = static_cast<double>(d.frames) * file.fileRate / rate;
    if (file.maxFileFrames) {
      // What the file holds, plus the resampler's tail.
      EXPECT_LE(heard, file.maxFileFrames + file.fileRate / 20.0);
    }
    if (file.minFileFrames) {
      EXPECT_GE(heard, file.minFileFrames - file.fileRate / 20.0);
    }
    EXPECT_EQ(source->SkippedDamage(), file.skipsDamage);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileDecode, testing::ValuesIn(HostileFiles()),
                         [](const auto& case_info) { return TestName(case_info.param.name); });

// Not-finite samples count as silence and loud ones are held to full scale,
// one by one; and in the table's file, where they stand among the samples of
// a sine, the sine in between must still be there, at its own amplitude.
TEST(HostileDecode, OddFloatsAreCleanedAndLeaveTheSineAlone) {
  const float written[] = {NAN, INFINITY, -INFINITY, 2.5f, -3.0f, 0.25f, -1.0f, 1e30f};
  const float heard[] = {0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.25f, -1.0f, 1.0f};
  constexpr std::size_t kCount = std::size(written);
  const Bytes mono = FloatWav(44100, 1, std::vector<float>(std::begin(written), std::end(written)));
  std::string error;
  auto source = FrameSource::OpenMemory(mono.data(), mono.size(), 44100, error);
  ASSERT_TRUE(source) << error;
  std::vector<float> out((kCount + 1) * kFrameChannels);
  std::size_t got = 0;
  for (std::size_t n; (n = source->Read(out.data() + got * kFrameChannels, kCount + 1 - got)) > 0;)
    got += n;
  ASSERT_EQ(got, kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(out[2 * i], heard[i]) << "sample " << i;
    EXPECT_EQ(out[2 * i + 1], heard[i]) << "sample " << i;
  }

  const std::vector<HostileFile> files = HostileFiles();
  const auto file = std::find_if(files.begin(), files.end(), [](const HostileFile& f) {
    return f.name == "float-nan-inf.wav";
  });
  ASSERT_NE(file, files.end()) << "float-nan-inf.wav is missing from the table";
  source = FrameSource::OpenMemory(file->bytes.data(), file->bytes.size(), 44100, error);
  ASSERT_TRUE(source) << error;
  const Drained d = Drain(*source);
  EXPECT_GT(d.frames, 0u);
  EXPECT_EQ(d.bad, 0u);
  EXPECT_NEAR(d.peak, 0.5f, 0.01f);
}

// A seek into a chain's later link (another rate and channel count) plays
// on from there in that link's format, and one back into the first link
// goes back to its format. At 48 kHz out, the places count as the decoders
// count a chain's frames: each link's at its own rate.
TEST(HostileDecode, SeekIntoAnotherLinkTakesItsFormat) {
  struct Case {
    const char* Name;
    std::int64_t SecondLinkAt;   // the second link's first frame
    int SecondRate;              // Hz
    std::size_t FramesFromThere; // at 48 kHz, to the end, from half a second into it
  };
  const Case cases[] = {{"vorbis-chained.ogg", 48000, 22050, 24000},
                        {"opus-chained.opus", 48000, 48000, 24000}};
  const std::vector<HostileFile> files = HostileFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const HostileFile& f) { return f.name == c.Name; });
    ASSERT_NE(file, files.end());
    std::string error;
    auto source = FrameSource::OpenMemory(file->bytes.data(), file->bytes.size(), 48000, error);
    ASSERT_TRUE(source) << error;
    ASSERT_TRUE(source->Seek(c.SecondLinkAt + c.SecondRate / 2));
    EXPECT_EQ(source->FileRate(), c.SecondRate);
    EXPECT_EQ(source->FileChannels(), 1);
    const Drained rest = Drain(*source);
    EXPECT_NEAR(static_cast<double>(rest.frames), static_cast<double>(c.FramesFromThere), 2400);
    EXPECT_EQ(rest.bad, 0u);
    EXPECT_GT(rest.peak, 0.1f);

    ASSERT_TRUE(source->Seek(24000));
    EXPECT_EQ(source->FileRate(), 48000);
    EXPECT_EQ(source->FileChannels(), 2);
    EXPECT_NEAR(static_cast<double>(Drain(*source).frames),
                static_cast<double>(24000 + c.FramesFromThere * 2), 2400);
  }
}

// A file that goes away or shrinks while it plays: a deleted file plays on
// from its open descriptor; a truncated one ends early, with no garbage, no
// crash and no hang.
struct Shrink {
  const char* name;
  bool mp3;
  enum { Delete, TruncateHalf, TruncateInHeader, TruncateToZero } how;
};

class ShrinkWhilePlaying : public testing::TestWithParam<Shrink> {};

TEST_P(ShrinkWhilePlaying, EndsCleanly) {
  const Shrink c = GetParam();
  ScratchDir dir;
  const fs::path path = dir.Path() / (c.mp3 ? "song.mp3" : "song.wav");
  const Bytes bytes = c.mp3 ? SilentMp3(400) : SineWav(1.0, 440, 0.5);
  WriteBytes(path, bytes);
  const std::size_t fullFrames = c.mp3 ? 400 * 1152 : 44100;

  Watchdog watchdog(10s, c.name);
  std::string error;
  auto source = FrameSource::OpenFile(path, 44100, error);
  ASSERT_TRUE(source) << error;
  Drained first = Drain(*source, 4410);
  ASSERT_EQ(first.frames, 4410u);

  switch (c.how) {
  case Shrink::Delete:
    fs::remove(path);
    break;
  case Shrink::TruncateHalf:
    fs::resize_file(path, bytes.size() / 2);
    break;
  case Shrink::TruncateInHeader:
    fs::resize_file(path, 20);
    break;
  case Shrink::TruncateToZero:
    fs::resize_file(path, 0);
    break;
  }
  const Drained rest = Drain(*source);
  EXPECT_EQ(rest.bad, 0u);
  // Allow the decoder's delay and block rounding.
  EXPECT_LE(first.frames + rest.frames, fullFrames + 4096);
  if (c.how == Shrink::Delete) {
    EXPECT_GE(first.frames + rest.frames, fullFrames - 2304);
  }
  EXPECT_EQ(source->Read(std::vector<float>(8).data(), 4), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShrinkWhilePlaying,
    testing::Values(Shrink{"wav_deleted", false, Shrink::Delete},
                    Shrink{"wav_truncated_half", false, Shrink::TruncateHalf},
                    Shrink{"wav_truncated_in_header", false, Shrink::TruncateInHeader},
                    Shrink{"wav_truncated_to_zero", false, Shrink::TruncateToZero},
                    Shrink{"mp3_deleted", true, Shrink::Delete},
                    Shrink{"mp3_truncated_half", true, Shrink::TruncateHalf},
                    Shrink{"mp3_truncated_to_zero", true, Shrink::TruncateToZero}),
    [](const auto& case_info) { return TestName(case_info.param.name); });

} // namespace
