// SPDX-License-Identifier: GPL-3.0-or-later
// The library calls against a private sound server: what is heard, how the
// stream shows in the mixer, the FFT request, and a file from memory. (How
// the library fails is tested in ServerLossTest and UnplayableTest.)
#include "Command.h"
#include "DesktopId.h"
#include "Monitor.h"
#include "OnServer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// Plays generated tones through the library and checks them from three sides: the server's list of
// streams, a recording of what was heard, and the FFT answers polled while the stream runs. Each
// test writes its tone first, then initialises, creates and plays the stream, by StartPlaying or
// step by step. Polling until the request fails doubles as the wait for the end of playback.
constexpr std::size_t kBins = kFft2048Bins;

class BassCalls : public OnServer {};

} // namespace

TEST_P(BassCalls, PlaysTheFileAndShowsAsSpectrumMusicInTheMixer) {
  const std::string path =
      ToneFile("tone440.wav", {.toneFrames = 44100, .hz = 440, .amplitude = 0.5});
  MonitorRecorder recording;
  ASSERT_TRUE(recording.Ok());
  SetAudioClient("Spectrum", kDesktopId); // as the player tells it
  const HSTREAM stream = StartPlaying(path);

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string inputs = RunCommand("pactl list sink-inputs");
  EXPECT_NE(inputs.find("application.name = \"Spectrum\""), std::string::npos) << inputs;
  EXPECT_NE(inputs.find("media.name = \"tone440.wav\""), std::string::npos) << inputs;
  EXPECT_NE(inputs.find("media.role = \"music\""), std::string::npos) << inputs;
  EXPECT_NE(inputs.find("application.icon_name = \"" + std::string(kDesktopId) + "\""),
            std::string::npos)
      << inputs;
  EXPECT_NE(inputs.find("float32le 2ch 44100Hz"), std::string::npos) << inputs;

  FftUntilFailure(stream, 4000);
  // The whole tone has reached the monitor once silence follows it there.
  EXPECT_TRUE(recording.WaitForQuietAfterSound(0.1, 3000));
  recording.Stop();
  const MonitorRecorder::Tone heard = recording.Measure(Path("rec.wav"));
  ASSERT_TRUE(heard.ok) << heard.text;
  EXPECT_NEAR(heard.hz, 440.0, 2.0) << heard.text;
  EXPECT_NEAR(heard.rms, 0.5 / std::sqrt(2.0), 0.01) << heard.text;
  EXPECT_NEAR(heard.soundSeconds, 1.0, 0.03) << heard.text;
}

// The mixer shows the name the program gives, and no icon when it gives
// none: the library adds no name or icon of its own.
TEST_P(BassCalls, ShowsUnderTheNameItIsToldWithNoIconWhenGivenNone) {
  SetAudioClient("Tone player", "");
  StartPlaying(ToneFile("tone.wav", {}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string inputs = RunCommand("pactl list sink-inputs");
  EXPECT_NE(inputs.find("application.name = \"Tone player\""), std::string::npos) << inputs;
  // An empty icon must leave the property out altogether, not set it to an empty value.
  EXPECT_EQ(inputs.find("application.icon_name"), std::string::npos) << inputs;
  EXPECT_EQ(inputs.find("Spectrum"), std::string::npos) << inputs;
}

TEST_P(BassCalls, FftOfACentredSineThenSilenceAtTheEnd) {
  // Bin 40 of 2048 points at 44100 Hz; 0.1 s of silence first.
  const double hz = 40.0 * kRate / 2048;
  const std::string path =
      ToneFile("sine.wav", {.silentFrames = 4410, .toneFrames = 22050, .hz = hz, .amplitude = 1.0});
  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  std::vector<float> buffer(kBins, 7.0f);
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError)
      << "never played";
  ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));

  const auto answers = FftUntilFailure(stream, 3000);
  ASSERT_GE(answers.size(), 20u);
  EXPECT_TRUE(AllZero(answers.front())) << "the start is silence";
  // A window that overlaps an edge of the tone by a few frames still gives
  // bin 40 within 1e-3 of 1 (the Hann window is near 0 there), but leaks
  // into the other bins. The tone is ten windows long, so the middle one of
  // the answers that see it at full strength lies wholly inside it, however
  // the polling falls against the edges.
  std::vector<const std::vector<float>*> strong;
  for (const auto& a : answers)
    if (std::abs(a[40] - 1.0f) < 1e-3f)
      strong.push_back(&a);
  ASSERT_FALSE(strong.empty()) << "no answer saw the whole sine";
  const std::vector<float>* full = strong[strong.size() / 2];
  EXPECT_NEAR((*full)[39], 0.5f, 1e-3f);
  EXPECT_NEAR((*full)[41], 0.5f, 1e-3f);
  EXPECT_LT(*std::max_element(full->begin() + 43, full->end()), 1e-3f);
  EXPECT_TRUE(AllZero(answers.back())) << "the meter sinks to rest at the end";

  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError) << "finished";
  EXPECT_TRUE(BASS_Free());
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError)
      << "after free";
}

TEST_P(BassCalls, FftRequestRefusesOtherCodesAndHandles) {
  const HSTREAM stream = StartPlaying(ToneFile("tone.wav", {}));
  std::vector<float> buffer(kBins);
  // The return value counts bytes, hence the factor of sizeof(float).
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kBins * sizeof(float));
  for (DWORD request : {0u, 1024u, 0x80000000u, 0x80000001u, 0x80000003u, 0x80000004u})
    EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), request), kDataError)
        << std::hex << request;
  for (DWORD handle : {0u, stream + 1, 0xFFFFFFFFu})
    EXPECT_EQ(BASS_ChannelGetData(handle, buffer.data(), kFft2048Request), kDataError) << handle;
  // The handle and code are valid here, so the null buffer alone must cause the refusal.
  EXPECT_EQ(BASS_ChannelGetData(stream, nullptr, kFft2048Request), kDataError);
}

TEST_P(BassCalls, PlaysAFileFromMemory) {
  const Bytes wav = ToneWav({.toneFrames = 22050, .hz = 1000});
  Bytes padded(16 + wav.size(), 'x'); // the file starts 16 bytes in
  std::copy(wav.begin(), wav.end(), padded.begin() + 16);
  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, padded.data(), 16, 0, 0), 0u)
      << "a memory file needs a length";
  // Offset equals length, which leaves no bytes to decode.
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, padded.data(), padded.size(), padded.size(), 0), 0u)
      << "nothing left after the offset";
  // length is the whole block, offset included.
  const HSTREAM stream = BASS_StreamCreateFile(TRUE, padded.data(), 16, padded.size(), 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
  const auto answers = FftUntilFailure(stream, 3000);
  // 1000 x 2048 / 44100 = 46.4: the tone sits off the bin's centre, so 0.2 is asked.
  EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const std::vector<float>& a) {
    return a[46] > 0.2f;
  })) << "1 kHz lies in bin 46";
}

// TEST_P only defines the bodies; without this line gtest would have no parameters to run them
// with.
INSTANTIATE_ON_BOTH_SERVERS(BassCalls);
