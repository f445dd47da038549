// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile files played through the library: what the listener hears never
// goes beyond full scale. The files whose samples are out of range, and
// noise the MP3 decoder may take for frames, play one after the other while
// the monitor records.
#include "HostileFiles.h"
#include "Monitor.h"
#include "OnServer.h"
#include "Watchdog.h"

#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The null sink runs at 48 kHz; an output at its rate reaches the monitor
// sample for sample, so what it records is what the library sent.
constexpr DWORD kSinkRate = 48000;

class HostileOutput : public OnServer {};

} // namespace

TEST_P(HostileOutput, NothingIsHeardBeyondFullScale) {
  ASSERT_TRUE(BASS_Init(-1, kSinkRate, 0, nullptr));
  ASSERT_TRUE(BASS_Start());
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Ok());
  const std::set<std::string> loud = {"float-huge.wav", "float-nan-inf.wav", "noise.mp3",
                                      "noise.wav", "thousand-channels.wav"};
  std::set<std::string> found;
  int played = 0;
  for (const HostileFile& file : HostileFiles()) {
    if (!loud.count(file.name))
      continue;
    found.insert(file.name);
    SCOPED_TRACE(file.name);
    const std::string path = Path(file.name);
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
    const auto start = Clock::now();
    std::vector<float> fft(kFft2048Bins);
    while (BASS_ChannelGetData(stream, fft.data(), kFft2048Request) != kDataError &&
           MsSince(start) < 3000)
      std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);
  }
  // What was played last has reached the monitor once silence follows it.
  EXPECT_TRUE(recorder.WaitForQuietAfterSound(0.1, 3000));
  EXPECT_EQ(found, loud) << "a file named here is not among the hostile files";
  EXPECT_GE(played, 2);
  EXPECT_GT(recorder.Seconds(), 0.5);
  // Full scale, give or take the last bit of a float.
  EXPECT_LE(recorder.Peak(), 1.0f + 1e-6f);
  // The huge samples are heard at full scale, not lost as silence.
  EXPECT_GT(recorder.Peak(), 0.9f);
}

INSTANTIATE_ON_BOTH_SERVERS(HostileOutput);
