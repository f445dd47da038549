// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server going away under the audio library: killed or frozen
// while a file plays, or absent from the start. No call may hang; the FFT
// sinks to silence so the meter comes to rest; BASS_Free returns promptly.
#include "Bass.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace std::chrono_literals;

namespace {

constexpr DWORD kRate = 44100;
constexpr double kCallLimitSeconds = 0.5; // far above a normal call, far below a blocked one
constexpr double kFreeLimitSeconds = 1.0;

struct Fft {
  float bins[kFft2048Bins] = {};
  DWORD result = kDataError;
  float Peak() const { return *std::max_element(std::begin(bins), std::end(bins)); }
};

Fft GetData(HSTREAM stream) {
  Fft f;
  const auto start = std::chrono::steady_clock::now();
  f.result = BASS_ChannelGetData(stream, f.bins, kFft2048Request);
  EXPECT_LT(SecondsSince(start), kCallLimitSeconds);
  return f;
}

class ServerLoss : public testing::Test {
protected:
  // Starts a 5 s tone and waits until the analyser hears it.
  HSTREAM PlayTone() {
    const fs::path path = FDir.Path() / "tone.wav";
    WriteBytes(path, SineWav(5.0, 1000, 0.5));
    EXPECT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
    EXPECT_TRUE(BASS_Start());
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    EXPECT_NE(stream, 0u);
    EXPECT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    const auto start = std::chrono::steady_clock::now();
    while (GetData(stream).Peak() < 0.1f && SecondsSince(start) < 3)
      std::this_thread::sleep_for(40ms);
    EXPECT_GT(GetData(stream).Peak(), 0.1f) << "the tone never reached the analyser";
    return stream;
  }

  // Ticks as the player does for the given time; returns what the player's
  // buffer would hold at the end (it keeps its contents when a call fails).
  Fft TickFor(HSTREAM stream, double seconds) {
    Fft kept;
    const auto start = std::chrono::steady_clock::now();
    while (SecondsSince(start) < seconds) {
      const Fft f = GetData(stream);
      if (f.result != kDataError)
        kept = f;
      std::this_thread::sleep_for(40ms);
    }
    return kept;
  }

  void FreePromptly() {
    Watchdog watchdog(5s, "BASS_Free");
    const auto start = std::chrono::steady_clock::now();
    BASS_Free();
    EXPECT_LT(SecondsSince(start), kFreeLimitSeconds);
  }

  PrivateServer FServer;
  TempDir FDir;
};

TEST_F(ServerLoss, KilledWhilePlaying) {
  ASSERT_TRUE(FServer.Running());
  Watchdog watchdog(20s, "the killed-server case");
  const HSTREAM stream = PlayTone();
  FServer.Kill();
  // The listener hears nothing now: within two seconds the FFT is silence,
  // whether the calls go on answering or fail after a last silent answer.
  const Fft kept = TickFor(stream, 2.0);
  EXPECT_LT(kept.Peak(), 1e-6f);
  FreePromptly();
}

TEST_F(ServerLoss, FrozenWhilePlaying) {
  ASSERT_TRUE(FServer.Running());
  Watchdog watchdog(20s, "the frozen-server case");
  const HSTREAM stream = PlayTone();
  FServer.Signal(SIGSTOP);
  TickFor(stream, 1.0);
  FreePromptly();
}

TEST_F(ServerLoss, AbsentAtStart) {
  FServer.Kill();
  setenv("PULSE_SERVER", ("unix:" + (FDir.Path() / "nobody" / "native").string()).c_str(), 1);
  const fs::path path = FDir.Path() / "tone.wav";
  WriteBytes(path, SineWav(0.5, 1000, 0.5));

  Watchdog watchdog(10s, "the absent-server case");
  StderrCapture capture;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(BASS_Init(-1, kRate, 0, nullptr));
  EXPECT_LT(SecondsSince(start), 1.0);

  // The player goes on regardless; nothing it calls may crash or hang, and
  // there is never any FFT data.
  BASS_Start();
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
  BASS_StreamPlay(stream, FALSE, 0);
  EXPECT_EQ(GetData(stream).result, kDataError);
  FreePromptly();
  // One cause, one line: BASS_Init says why, the later calls say nothing.
  const std::string text = capture.Take();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("no sound server"), std::string::npos) << text;
}

} // namespace
