// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile files through the audio library on a private sound server: a file
// that cannot be played gives no stream and exactly one line on standard
// error naming it; one that plays is never heard beyond full scale.
#include "Bass.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The null sink runs at 48 kHz; an output at its rate reaches the monitor
// sample for sample, so what it records is what the library sent.
constexpr DWORD kRate = 48000;

class HostileOutput : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FServer.Running());
    ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
    ASSERT_TRUE(BASS_Start());
  }
  void TearDown() override {
    Watchdog watchdog(5s, "BASS_Free");
    BASS_Free();
  }

  PrivateServer FServer;
  TempDir FDir;
};

TEST_F(HostileOutput, UnplayableFilesGiveOneLineNamingThem) {
  for (const HostileFile& file : HostileFiles()) {
    if (file.outcome != Outcome::Fails)
      continue;
    SCOPED_TRACE(file.name);
    const fs::path path = FDir.Path() / file.name;
    WriteBytes(path, file.bytes);
    Watchdog watchdog(5s, file.name);
    StderrCapture capture;
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    const std::string text = capture.Take();
    EXPECT_EQ(stream, 0u);
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.back(), '\n');
    // A failed stream cannot be played and has no data.
    EXPECT_FALSE(BASS_StreamPlay(stream, FALSE, 0));
    float fft[kFft2048Bins];
    EXPECT_EQ(BASS_ChannelGetData(stream, fft, kFft2048Request), kDataError);
  }
}

// The files whose samples are out of range, and noise the MP3 decoder may
// take for frames, played one after the other while the monitor records.
TEST_F(HostileOutput, NothingIsHeardBeyondFullScale) {
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Ok());
  const std::set<std::string> loud = {"float-huge.wav", "float-nan-inf.wav", "noise.mp3",
                                      "noise.wav", "thousand-channels.wav"};
  int played = 0;
  for (const HostileFile& file : HostileFiles()) {
    if (!loud.count(file.name))
      continue;
    SCOPED_TRACE(file.name);
    const fs::path path = FDir.Path() / file.name;
    WriteBytes(path, file.bytes);
    Watchdog watchdog(5s, file.name);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    if (file.outcome == Outcome::Plays) {
      ASSERT_NE(stream, 0u);
    }
    if (!stream)
      continue;
    ++played;
    EXPECT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    // Every file here lasts 0.1 s at most; let it reach the monitor.
    const auto start = std::chrono::steady_clock::now();
    float fft[kFft2048Bins];
    while (BASS_ChannelGetData(stream, fft, kFft2048Request) != kDataError &&
           SecondsSince(start) < 3)
      std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_GE(played, 2);
  EXPECT_GT(recorder.Seconds(), 0.5);
  // Full scale, give or take the last bit of a float.
  EXPECT_LE(recorder.Peak(), 1.0f + 1e-6f);
  // The huge samples are heard at full scale, not lost as silence.
  EXPECT_GT(recorder.Peak(), 0.9f);
}

} // namespace
