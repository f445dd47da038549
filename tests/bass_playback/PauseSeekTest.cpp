// SPDX-License-Identifier: GPL-3.0-or-later
// Pausing, seeking and playing again, read back from the sound server: the
// stream corked and uncorked there, the position its clock gives, what the
// monitor heard, and the FFT request's window after a seek.
#include "Analyser.h"
#include "ChannelMix.h"
#include "Command.h"
#include "FrameSource.h"
#include "Monitor.h"
#include "OnServer.h"
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kBins = kFft2048Bins;
constexpr double kFrame = 8.0; // bytes of one output frame

class PauseSeek : public OnServer {
protected:
  // Whether the server shows the (one) stream corked, polled until it shows
  // corked as wanted or timeoutMs pass; returns the ms it took, or -1.
  static double MsUntilCorked(bool corked, int timeoutMs) {
    const auto start = Clock::now();
    const std::string want = corked ? "Corked: yes" : "Corked: no";
    while (MsSince(start) < timeoutMs) {
      if (RunCommand("pactl list sink-inputs").find(want) != std::string::npos)
        return MsSince(start);
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }
  static double Seconds(HSTREAM stream) {
    return BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, kPositionBytes));
  }
  static std::vector<float> Fft(HSTREAM stream) {
    std::vector<float> bins(kBins, 7.0f);
    EXPECT_EQ(BASS_ChannelGetData(stream, bins.data(), kFft2048Request), kBins * sizeof(float));
    return bins;
  }
};

// One second of each of three sines, centred on FFT bins 40, 100 and 200,
// each fading in and out over kFadeFrames. A window that takes in the step
// from one tone to the next (the first after a seek to 2 s does, once the
// server has played a few milliseconds of the new place) then shows nothing
// far from both tones: cut off sharply, 7 ms of the third tone gave bin 40
// 0.0014, as much as a sliver of stale history would; faded, under 0.0004
// wherever the window ends.
constexpr int kToneBins[] = {40, 100, 200};
constexpr int kFadeFrames = 64;
std::vector<float> ThreeTones() {
  std::vector<float> samples;
  for (int bin : kToneBins)
    for (int t = 0; t < 44100; ++t) {
      const int edge = std::min(t, 44099 - t);
      const double fade =
          edge < kFadeFrames ? 0.5 * (1 - std::cos(std::numbers::pi * edge / kFadeFrames)) : 1.0;
      samples.push_back(
          static_cast<float>(fade * std::cos(2 * std::numbers::pi * bin * t / 2048.0)));
    }
  return samples;
}

TEST_P(PauseSeek, PauseCorksTheStreamAndPlayOnGoesOnFromTheSameFrame) {
  const std::string path = ToneFile("tone.wav", {.toneFrames = 2 * 44100, .hz = 440});
  MonitorRecorder recording;
  ASSERT_TRUE(recording.Ok());
  const HSTREAM stream = StartPlaying(path);
  EXPECT_EQ(BASS_ChannelGetLength(stream, kPositionBytes), QWORD{2 * 44100 * 8});
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(BASS_ChannelIsActive(stream), kActivePlaying);

  const auto pausedAt = Clock::now();
  ASSERT_TRUE(BASS_ChannelPause(stream));
  const double corkMs = MsUntilCorked(true, 2000);
  EXPECT_GE(corkMs, 0) << "never corked on the server";
  std::printf("pause to corked on the server: %.1f ms\n", corkMs);
  EXPECT_EQ(BASS_ChannelIsActive(stream), kActivePaused);
  EXPECT_FALSE(BASS_ChannelPause(stream)) << "already paused";
  std::this_thread::sleep_for(100ms);
  const QWORD heldAt = BASS_ChannelGetPosition(stream, kPositionBytes);
  EXPECT_NEAR(static_cast<double>(heldAt) / kFrame / 44100, 0.5, 0.1);
  for (int tick = 0; tick < 10; ++tick) {
    EXPECT_EQ(BASS_ChannelGetPosition(stream, kPositionBytes), heldAt) << "the clock stands";
    EXPECT_TRUE(AllZero(Fft(stream))) << "nothing is heard while paused";
    std::this_thread::sleep_for(40ms);
  }
  // Longer than the frozen-server check's bounds: a corked stream is quiet,
  // not frozen, and plays on at once.
  EXPECT_TRUE(BASS_ChannelPlay(stream, FALSE));
  const double pausedSeconds = MsSince(pausedAt) / 1000;
  EXPECT_GE(MsUntilCorked(false, 2000), 0) << "never uncorked";
  std::this_thread::sleep_for(300ms);
  EXPECT_NEAR(Seconds(stream) - static_cast<double>(heldAt) / kFrame / 44100, 0.3, 0.08)
      << "plays on from the frame where it stopped";
  const auto answers = FftUntilFailure(stream, 4000);
  EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const std::vector<float>& a) {
    return a[20] > 0.2f;
  })) << "the meter moves again";
  std::this_thread::sleep_for(200ms);
  recording.Stop();
  const MonitorRecorder::Tone heard = recording.Measure(Path("rec.wav"));
  ASSERT_TRUE(heard.ok) << heard.text;
  EXPECT_NEAR(heard.hz, 440.0, 2.0) << heard.text;
  // Every frame is heard once: two seconds of tone and the pause between.
  EXPECT_NEAR(heard.soundSeconds, 2.0 + pausedSeconds, 0.06) << heard.text;
  EXPECT_EQ(BASS_ChannelIsActive(stream), kActiveStopped) << "played out";
}

TEST_P(PauseSeek, SeekShowsTheNewPlaceAtTheNextRequestWithNothingOfTheOld) {
  const std::string path = Path("three.wav");
  WriteBytes(path, FloatWav(44100, 1, ThreeTones()));
  const HSTREAM stream = StartPlaying(path);
  std::this_thread::sleep_for(300ms);
  ASSERT_GT(Fft(stream)[40], 0.9f) << "the first tone plays";

  const auto seekAt = Clock::now();
  ASSERT_TRUE(
      BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 2.0), kPositionBytes));
  std::printf("seek call: %.1f ms\n", MsSince(seekAt));
  // The window ends where the listener is: the file just before 2 s, the
  // second tone, and nothing of the first.
  const std::vector<float> first = Fft(stream);
  EXPECT_LT(first[40], 1e-3f) << "no stale history";
  EXPECT_GT(first[100] + first[200], 0.9f);
  EXPECT_NEAR(Seconds(stream), 2.0, 0.05);
  std::this_thread::sleep_for(100ms);
  const std::vector<float> later = Fft(stream);
  EXPECT_GT(later[200], 0.9f) << "the third tone plays";
  EXPECT_LT(later[40] + later[100], 1e-3f) << "nothing queued before the seek is heard";

  // Back, while paused: it stays paused, at the new place, and plays on from there.
  ASSERT_TRUE(BASS_ChannelPause(stream));
  ASSERT_TRUE(
      BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 1.0), kPositionBytes));
  EXPECT_EQ(BASS_ChannelIsActive(stream), kActivePaused);
  EXPECT_GE(MsUntilCorked(true, 2000), 0) << "the new stream starts corked";
  EXPECT_TRUE(AllZero(Fft(stream)));
  EXPECT_NEAR(Seconds(stream), 1.0, 1e-3);
  ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
  std::this_thread::sleep_for(150ms);
  EXPECT_GT(Fft(stream)[100], 0.9f) << "the second tone plays";
}

// After a seek the FFT request's window is the file's own frames before the
// place heard, as the renderer takes them for the tick there: found within
// one tick (1764 frames) of the position the server's clock gives.
TEST_P(PauseSeek, AfterASeekTheWindowIsTheFilesOwnWithinOneTick) {
  constexpr int kSeconds = 12;
  constexpr int kTick = 1764; // frames
  std::vector<float> chirp(static_cast<std::size_t>(kSeconds) * 44100);
  for (std::size_t i = 0; i < chirp.size(); ++i) {
    const double t = static_cast<double>(i) / 44100;
    chirp[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (100 + 400 * t) * t));
  }
  const std::string path = Path("chirp.wav");
  WriteBytes(path, FloatWav(44100, 1, chirp));
  const HSTREAM stream = StartPlaying(path);
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(
      BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 10.0), kPositionBytes));
  const auto heard = static_cast<long>(BASS_ChannelGetPosition(stream, kPositionBytes) /
                                       static_cast<QWORD>(kFrame));
  const std::vector<float> got = Fft(stream);

  std::string error;
  auto source = FrameSource::OpenFile(path, 44100, error);
  ASSERT_TRUE(source) << error;
  std::vector<float> stereo(2 * chirp.size());
  ASSERT_EQ(source->Read(stereo.data(), chirp.size()), chirp.size());
  std::vector<float> mono(chirp.size());
  MixToMono(stereo.data(), chirp.size(), 2, mono.data());
  Analyser analyser;
  std::vector<float> want(kBins);
  float best = INFINITY;
  for (long end = heard - kTick; end <= heard + kTick; end += 16) {
    analyser.Magnitudes(mono.data() + end - Analyser::kSize, want.data());
    float worst = 0.0f;
    for (std::size_t k = 0; k < kBins; ++k)
      worst = std::max(worst, std::fabs(want[k] - got[k]));
    best = std::min(best, worst);
  }
  EXPECT_LT(best, 0.02f) << "the window after the seek is not the file's at " << heard;
}

TEST_P(PauseSeek, PastTheEndPlaysOutThenPlayStartsAgainAndFreeEndsIt) {
  const HSTREAM stream = StartPlaying(ToneFile("tone.wav", {.toneFrames = 44100, .hz = 440}));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(
      BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 60.0), kPositionBytes));
  EXPECT_NEAR(Seconds(stream), 1.0, 1e-3) << "the end";
  const auto answers = FftUntilFailure(stream, 2000);
  EXPECT_LT(answers.size(), 40u) << "the meter rests within its window";
  EXPECT_EQ(BASS_ChannelIsActive(stream), kActiveStopped);

  // After the end, play starts from the start.
  ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
  EXPECT_EQ(BASS_ChannelIsActive(stream), kActivePlaying);
  std::this_thread::sleep_for(300ms);
  EXPECT_NEAR(Seconds(stream), 0.3, 0.1);
  EXPECT_GT(Fft(stream)[20], 0.2f) << "440 Hz lies in bin 20";

  EXPECT_TRUE(BASS_StreamFree(stream));
  EXPECT_EQ(BASS_ChannelIsActive(stream), kActiveStopped);
  EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE));
  std::vector<float> bins(kBins);
  EXPECT_EQ(BASS_ChannelGetData(stream, bins.data(), kFft2048Request), kDataError);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(RunCommand("pactl list sink-inputs").find("Sink Input"), std::string::npos)
      << "the server's stream is gone";
}

INSTANTIATE_ON_BOTH_SERVERS(PauseSeek);

} // namespace
