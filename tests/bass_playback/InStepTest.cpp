// SPDX-License-Identifier: GPL-3.0-or-later
// The FFT request follows the listener: the first answer that sees a tone
// comes when the server itself reports the tone's first frame as played.
#include "Analyser.h"
#include "DesktopId.h"
#include "FrameSource.h"
#include "OnServer.h"
#include "PlayingStream.h"
#include "PulseConnection.h"
#include "PulseStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {
class InStep : public OnServer {};
} // namespace

// Each pass of the loop asks for one FFT answer and for the server's played-frame count, and keeps
// the time each first passes its threshold. The loop ends once both are known, or after 2 s, and
// the two times are then compared.
TEST_P(InStep, FirstAnswerSeeingTheToneComesWhenTheServerPlaysIt) {
  constexpr int kToneStart = 13230; // frame, 0.3 s in
  const std::string path = ToneFile(
      "late.wav", {.silentFrames = kToneStart, .toneFrames = 22050, .hz = 1000, .amplitude = 1.0});
  std::string error;
  auto connection = PulseConnection::Connect("Spectrum", kDesktopId, error);
  ASSERT_TRUE(connection) << error;
  auto source = FrameSource::OpenFile(path, static_cast<int>(kRate), error);
  ASSERT_TRUE(source) << error;
  PlayingStream stream(std::move(source), "late.wav", static_cast<int>(kRate));
  ASSERT_TRUE(stream.Play(*connection, error)) << error;

  // The clock starts only after Play has returned, so part of the 300 ms of silence may already
  // have run. The last check therefore asks for 250 ms, not 300.
  const auto start = Clock::now();
  auto ms = [&](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - start).count();
  };
  std::vector<float> bins(Analyser::kBins);
  // -1 means not yet, so a time still negative after the loop shows a timeout.
  double seen = -1, played = -1;
  while (ms(Clock::now()) < 2000 && (seen < 0 || played < 0)) {
    ASSERT_TRUE(stream.Fft(bins.data()));
    // Both checks share this reading, so two events found in one pass give an offset of 0.
    const auto now = Clock::now();
    if (seen < 0 && *std::max_element(bins.begin(), bins.end()) > 1e-6f)
      seen = ms(now);
    // Frames 0 to 13229 are silent, so a count of 13230 means the silence is over.
    if (played < 0 && stream.ServerStream()->ServerPlayedFrames() >= kToneStart)
      played = ms(now);
    std::this_thread::sleep_until(now + std::chrono::milliseconds(1));
  }
  ASSERT_GE(seen, 0) << "no answer saw the tone";
  ASSERT_GE(played, 0) << "the server never reported the tone as played";
  RecordProperty("offset_ms", std::to_string(seen - played));
  std::printf("tone first seen %.1f ms after start, server played it at %.1f ms: offset %.1f ms\n",
              seen, played, seen - played);
  EXPECT_NEAR(seen, played, 5.0);
  EXPECT_GT(seen, 250.0) << "not seen before 0.3 s of silence could have been heard";
}

INSTANTIATE_ON_BOTH_SERVERS(InStep);
