// SPDX-License-Identifier: GPL-3.0-or-later
// The FFT request follows the listener: the first answer that sees a tone
// comes when the server itself reports the tone's first frame as played.
#include "Analyser.h"
#include "OnServer.h"
#include "PlayingStream.h"
#include "PulseStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
class InStep : public OnServer {};
} // namespace

TEST_P(InStep, FirstAnswerSeeingTheToneComesWhenTheServerPlaysIt) {
  constexpr int kToneStart = 13230; // frame, 0.3 s in
  const std::string path = ToneFile(
      "late.wav", {.silentFrames = kToneStart, .toneFrames = 22050, .hz = 1000, .amplitude = 1.0});
  const Played playing = PlayDirectly(path, "late.wav");
  ASSERT_TRUE(playing.stream);
  PlayingStream& stream = *playing.stream;

  // The server's own clock (what it reports as played), read just before
  // and just after each answer: a pause of this thread on a loaded machine
  // widens that interval instead of shifting what is compared, so the bound
  // holds to what the server played, not to when this thread ran.
  const auto start = Clock::now();
  std::vector<float> bins(Analyser::kBins);
  std::int64_t unseenFrom = -1; // played when the last answer without the tone was asked
  std::int64_t seenBy = -1;     // played once the first answer with it had come
  double seenMs = -1;
  while (MsSince(start) < 2000 && seenBy < 0) {
    const std::int64_t before = stream.ServerStream()->ServerPlayedFrames();
    ASSERT_TRUE(stream.Fft(bins.data()));
    const std::int64_t after = stream.ServerStream()->ServerPlayedFrames();
    if (*std::max_element(bins.begin(), bins.end()) > 1e-6f) {
      seenBy = after;
      seenMs = MsSince(start);
    } else {
      unseenFrom = before;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(seenBy, 0) << "no answer saw the tone";
  ASSERT_GE(unseenFrom, 0) << "the server reported no clock before the tone";
  const auto msOfTone = [](std::int64_t frames) {
    return static_cast<double>(frames - kToneStart) * 1000.0 / kRate;
  };
  RecordProperty("offset_ms", std::to_string(msOfTone(seenBy)));
  std::printf(
      "the tone was last unseen with the server at %+.1f ms of it, first seen by %+.1f ms\n",
      msOfTone(unseenFrom), msOfTone(seenBy));
  // 5 ms: what a listener cannot tell apart, an eighth of the player's tick.
  constexpr std::int64_t kSlackFrames = 5 * kRate / 1000;
  EXPECT_GE(seenBy, kToneStart - kSlackFrames) << "seen before the server played it";
  EXPECT_LE(unseenFrom, kToneStart + kSlackFrames) << "unseen after the server played it";
  EXPECT_GT(seenMs, 250.0) << "not seen before 0.3 s of silence could have been heard";
}

INSTANTIATE_ON_BOTH_SERVERS(InStep);
