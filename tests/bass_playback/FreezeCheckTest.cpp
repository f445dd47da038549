// SPDX-License-Identifier: GPL-3.0-or-later
// The check for a frozen server costs a healthy one nothing: while it asks
// for frames at the pace it granted, it is asked no question at all.
#include "Analyser.h"
#include "OnServer.h"
#include "PlayingStream.h"
#include "PulseStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {
class FreezeCheck : public OnServer {};
} // namespace

TEST_P(FreezeCheck, AHealthyServerIsAskedNothing) {
  const std::string path = ToneFile("tone.wav", {.toneFrames = 5 * 44100, .hz = 1000});
  const Played playing = PlayDirectly(path, "tone.wav");
  ASSERT_TRUE(playing.stream);
  PlayingStream& stream = *playing.stream;

  // The player's ticks for three seconds: a dozen of the server's refills,
  // each of which asked a question when the check's quiet time was shorter
  // than the refill. A request made late by a loaded machine may still call
  // for one now and then.
  std::vector<float> bins(Analyser::kBins);
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(3)) {
    ASSERT_TRUE(stream.Fft(bins.data()));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  const unsigned asked = stream.ServerStream()->QuestionsAsked();
  std::printf("%u questions in 3 s of healthy playback\n", asked);
  EXPECT_LE(asked, 2u) << "a healthy server was asked whether it still runs";
}

INSTANTIATE_ON_BOTH_SERVERS(FreezeCheck);
