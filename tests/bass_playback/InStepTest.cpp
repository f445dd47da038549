// SPDX-License-Identifier: GPL-3.0-or-later
// The FFT request follows the listener: the first answer that sees a tone
// comes when the server itself reports the tone's first frame as played, and
// a tick handed on late finds what was heard at its own moment.
#include "Analyser.h"
#include "OnServer.h"
#include "PlayingStream.h"
#include "PulseStream.h"
#include "TickMoment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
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

TEST_P(InStep, ALateTickFindsWhatWasHeardAtItsMoment) {
  // Silence, half a second of tone, silence: asked after the tone has been
  // heard, under moments from before it and in it, the answers are those of
  // then, in the order the held ticks of a hidden window ask.
  constexpr int kToneStart = 13230, kToneFrames = 22050; // 0.3 s in, 0.5 s long
  const std::string path = ToneFile(
      "held.wav",
      {.silentFrames = kToneStart, .toneFrames = kToneFrames, .hz = 1000, .amplitude = 1.0});
  const Played playing = PlayDirectly(path, "held.wav");
  ASSERT_TRUE(playing.stream);
  PlayingStream& stream = *playing.stream;

  // When the server had played 0.1 s of the silence, and a quarter of a
  // second of the tone: the middle of each stretch, far from its edges.
  const auto start = Clock::now();
  std::optional<Clock::time_point> inSilence, inTone;
  while (MsSince(start) < 3000) {
    const std::int64_t played = stream.ServerStream()->ServerPlayedFrames();
    const auto at = Clock::now();
    if (!inSilence && played >= kRate / 10)
      inSilence = at;
    if (!inTone && played >= kToneStart + kToneFrames / 2)
      inTone = at;
    if (played >= kToneStart + kToneFrames + static_cast<int>(kRate) / 4)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(inSilence && inTone) << "the server never played the tone";
  ASSERT_GE(stream.ServerStream()->ServerPlayedFrames(),
            kToneStart + kToneFrames + static_cast<int>(kRate) / 4);

  std::vector<float> bins(Analyser::kBins);
  const auto peak = [&] { return *std::max_element(bins.begin(), bins.end()); };
  {
    const TickMoment::Scope at(*inSilence);
    ASSERT_TRUE(stream.Fft(bins.data()));
    EXPECT_LT(peak(), 1e-6f) << "a moment in the silence found sound";
  }
  {
    const TickMoment::Scope at(*inTone);
    ASSERT_TRUE(stream.Fft(bins.data()));
    // 1000 Hz lies between bins 46 and 47 of 2048 at 44100 Hz.
    const auto loudest = std::max_element(bins.begin(), bins.end()) - bins.begin();
    EXPECT_GT(peak(), 0.5f) << "a moment in the tone did not find it";
    EXPECT_TRUE(loudest == 46 || loudest == 47) << "loudest bin " << loudest;
  }
  ASSERT_TRUE(stream.Fft(bins.data()));
  EXPECT_LT(peak(), 1e-6f) << "now, after the tone, sound was found";
}

INSTANTIATE_ON_BOTH_SERVERS(InStep);
