// SPDX-License-Identifier: GPL-3.0-or-later
// The library calls against a private sound server: what is heard, how the
// stream shows in the mixer, the FFT request, and every failure path.
#include "Bass.h"
#include "DesktopId.h"
#include "TestFiles.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Shared by BASS_Init and the frequency sums below, so bin numbers follow from it: a bin of the
// 2048-point FFT is 44100 / 2048 = 21.5 Hz wide.
constexpr DWORD kRate = 44100;
constexpr std::size_t kBins = kFft2048Bins;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Counts newlines, not text: a message without its final newline counts as 0, so a count of 1 also
// shows that the line was ended.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Gives each test its own sound server and scratch folder. A test writes its files under Dir(),
// drives the library by its C calls, and reads the outcome from return codes, the FFT answers and
// captured standard error. The server outlives TearDown, because the member is destroyed with the
// fixture.
class BassCalls : public testing::Test {
protected:
  // A fatal failure here makes gtest skip the test body, though TearDown still runs.
  void SetUp() override { ASSERT_TRUE(FServer.Ok()); }
  // The result is ignored, since some tests have already called BASS_Free themselves or never got
  // as far as BASS_Init.
  void TearDown() override { BASS_Free(); }

  std::string Path(const std::string& name) const { return FServer.Dir() + "/" + name; }
  std::string ToneFile(const std::string& name, const ToneSpec& tone) const {
    const std::string path = Path(name);
    EXPECT_TRUE(WriteFile(path, ToneWav(tone)));
    return path;
  }
  // Uses EXPECT because ASSERT cannot return from a function that yields a value. After a failed
  // step it goes on, so the caller may be handed 0.
  HSTREAM StartPlaying(const std::string& path) const {
    EXPECT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
    EXPECT_TRUE(BASS_Start());
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    EXPECT_NE(stream, 0u);
    EXPECT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
    return stream;
  }

  TestServer FServer;
};

// Polls the FFT request every 5 ms until it fails or timeoutMs pass; returns
// every answer, in order.
std::vector<std::vector<float>> FftUntilFailure(HSTREAM stream, int timeoutMs) {
  // Stays empty when the very first request fails, so callers check for that before they look at
  // front() or back().
  std::vector<std::vector<float>> answers;
  const auto start = Clock::now();
  std::vector<float> buffer(kBins);
  // The time limit ends the loop just as a failure does, and the result does not tell them apart.
  // Tests that care ask once more afterwards and expect kDataError.
  while (MsSince(start) < timeoutMs) {
    // The failing request is not stored, so back() is the last picture the meter showed.
    if (BASS_ChannelGetData(stream, buffer.data(), kFft2048Request) == kDataError)
      break;
    answers.push_back(buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return answers;
}

// Compares exactly, with no tolerance: a meter still fading at 1e-6 is not at rest. An empty
// vector counts as zero.
bool AllZero(const std::vector<float>& bins) {
  return std::all_of(bins.begin(), bins.end(), [](float v) { return v == 0.0f; });
}

} // namespace

// Uses a server of its own, not the fixture's, because it must be frozen before the first
// BASS_Init.
TEST(BassInit, FailsQuicklyWithOneLineWhenNoServerAnswers) {
  TestServer stopped;
  ASSERT_TRUE(stopped.Ok());
  // Copied into a string because the setenv in the loop may overwrite what getenv points to. Ok()
  // being true means the constructor had already set the variable.
  const std::string live = getenv("PULSE_SERVER");
  // A stopped process keeps its socket, so connecting may succeed while no reply comes. This is
  // the case where only a time limit can end BASS_Init.
  kill(stopped.Pid(), SIGSTOP);
  struct Case {
    const char* what;
    std::string server;
  } cases[] = {
      {"nothing listening", "unix:" + stopped.Dir() + "/nowhere/native"},
      {"server stopped", live},
  };
  for (const Case& c : cases) {
    setenv("PULSE_SERVER", c.server.c_str(), 1);
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    EXPECT_FALSE(BASS_Init(-1, kRate, 0, nullptr)) << c.what;
    const double ms = MsSince(start);
    const std::string err = testing::internal::GetCapturedStderr();
    // One bound serves both cases: the missing socket fails at once, while the frozen server has
    // to be given up on.
    EXPECT_LT(ms, 800) << c.what;
    EXPECT_EQ(Lines(err), 1) << c.what << ": " << err;
    EXPECT_NE(err.find("no sound server"), std::string::npos) << c.what << ": " << err;
    // The player goes on: its later calls fail for the same cause, already told.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BASS_Start());
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, "/nowhere/tone.wav", 0, 0, 0);
    EXPECT_EQ(stream, 0u);
    EXPECT_FALSE(BASS_StreamPlay(stream, FALSE, 0));
    EXPECT_FALSE(BASS_Free()) << "nothing to free after a failed start";
    // Five calls' worth of silence matters here: the cause was reported once by BASS_Init and must
    // not be repeated by those that follow.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
  }
  kill(stopped.Pid(), SIGCONT);
}

TEST_F(BassCalls, PlaysTheFileAndShowsAsSpectrumMusicInTheMixer) {
  const std::string path =
      ToneFile("tone440.wav", {.toneFrames = 44100, .hz = 440, .amplitude = 0.5});
  const std::string recording = Path("rec.raw");
  // RunCommand reads until its pipe closes, so the background recorder must send its output
  // elsewhere or this call would hang. The shell's $! leaves the process number in a file for the
  // kill below.
  RunCommand("parec -d e2e.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 > " +
             recording + " 2>/dev/null & echo $! > " + Path("parec.pid"));
  // The recorder must be listening before the tone starts, or the measured length comes out short.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const HSTREAM stream = StartPlaying(path);

  // The tone lasts 1 s, so 300 ms in the stream is up and still listed by the mixer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string inputs = RunCommand("pactl list sink-inputs");
  EXPECT_NE(inputs.find("application.name = \"Spectrum\""), std::string::npos) << inputs;
  EXPECT_NE(inputs.find("media.name = \"tone440.wav\""), std::string::npos) << inputs;
  EXPECT_NE(inputs.find("media.role = \"music\""), std::string::npos) << inputs;
  EXPECT_NE(inputs.find("application.icon_name = \"" + std::string(kDesktopId) + "\""),
            std::string::npos)
      << inputs;
  // The file is mono, yet the stream is expected to have two channels.
  EXPECT_NE(inputs.find("float32le 2ch 44100Hz"), std::string::npos) << inputs;

  // Serves only as a wait for the end of playback; the answers are dropped.
  FftUntilFailure(stream, 4000);
  // Lets the tail still in the server's buffers reach the recorder before it is killed.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RunCommand("kill $(cat " + Path("parec.pid") + ")");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string measured =
      RunCommand(std::string(TEST_SUPPORT_DIR) + "/tone-check.py " + recording);
  double seconds = 0, sound = 0, rms = 0, hz = 0;
  // A count below 4 means the script printed something else, and the numbers would be left at 0.
  ASSERT_EQ(std::sscanf(measured.c_str(), "seconds=%lf sound_seconds=%lf rms=%lf peak_hz=%lf",
                        &seconds, &sound, &rms, &hz),
            4)
      << measured;
  EXPECT_NEAR(hz, 440.0, 2.0) << measured;
  // The RMS of a sine is its amplitude over the square root of 2: 0.5 / 1.414 = 0.354. A wrong
  // volume or a clipped tone would miss it.
  EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.01) << measured;
  // 44100 frames at 44100 Hz are 1 s; the 30 ms margin still catches a lost start or a cut tail.
  EXPECT_NEAR(sound, 1.0, 0.03) << measured;
}

TEST_F(BassCalls, FftOfACentredSineThenSilenceAtTheEnd) {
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
  // The file lasts 26460 / 44100 = 0.6 s, which at 5 ms a poll allows about 120 answers; 20 leaves
  // room for a slow machine.
  ASSERT_GE(answers.size(), 20u);
  EXPECT_TRUE(AllZero(answers.front())) << "the start is silence";
  // The FFT spans 2048 frames, or 46 ms, so the first answers with sound mix silence and tone. The
  // search skips those until bin 40 reads the full amplitude of 1.
  const auto full = std::find_if(answers.begin(), answers.end(), [](const std::vector<float>& a) {
    return std::abs(a[40] - 1.0f) < 1e-3f;
  });
  ASSERT_NE(full, answers.end()) << "no answer saw the whole sine";
  // A tone centred on a bin gives half its height in both neighbours under a Hann window; another
  // window or a shifted bin would change these values.
  EXPECT_NEAR((*full)[39], 0.5f, 1e-3f);
  EXPECT_NEAR((*full)[41], 0.5f, 1e-3f);
  // Starts at bin 43, leaving out the peak and its near neighbours, and demands that nothing leaks
  // further up.
  EXPECT_LT(*std::max_element(full->begin() + 43, full->end()), 1e-3f);
  EXPECT_TRUE(AllZero(answers.back())) << "the meter sinks to rest at the end";

  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError) << "finished";
  EXPECT_TRUE(BASS_Free());
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError)
      << "after free";
}

TEST_F(BassCalls, FftRequestRefusesOtherCodesAndHandles) {
  const HSTREAM stream = StartPlaying(ToneFile("tone.wav", {}));
  std::vector<float> buffer(kBins);
  // Success returns the number of bytes filled in, not the number of bins.
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kBins * sizeof(float));
  for (DWORD request : {0u, 1024u, 0x80000000u, 0x80000001u, 0x80000003u, 0x80000004u})
    EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), request), kDataError)
        << std::hex << request;
  // The handle after the real one is tried too, so a lookup that accepts any nonzero number would
  // be caught.
  for (DWORD handle : {0u, stream + 1, 0xFFFFFFFFu})
    EXPECT_EQ(BASS_ChannelGetData(handle, buffer.data(), kFft2048Request), kDataError) << handle;
  EXPECT_EQ(BASS_ChannelGetData(stream, nullptr, kFft2048Request), kDataError);
}

TEST_F(BassCalls, FilesThatCannotBePlayedGiveNoStreamAndOneLine) {
  const std::string good = ToneFile("good.wav", {});
  const std::string junk = Path("junk.wav");
  // The file can be opened and read but holds no sound, unlike the missing file tried below.
  ASSERT_TRUE(WriteFile(junk, std::vector<char>(5000, 'x')));

  testing::internal::CaptureStderr();
  // Even a good file gives no stream before BASS_Init, and the message must name that file.
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, good.c_str(), 0, 0, 0), 0u) << "not started";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find(good), std::string::npos) << err;

  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  // Path("") ends in a slash and so names the scratch folder itself: something that exists but is
  // no file.
  for (const std::string& path : {Path("missing.mp3"), junk, Path("")}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0), 0u) << path;
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
  }
  // The name a cancelled file dialog leaves: no file, so nothing to say.
  testing::internal::CaptureStderr();
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, "", 0, 0, 0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  // Handle 0 is what a failed create returns, and that failure was reported then, so playing it
  // fails silently.
  EXPECT_FALSE(BASS_StreamPlay(0, FALSE, 0)) << "no stream";
  EXPECT_FALSE(BASS_StreamPlay(12345, FALSE, 0)) << "unknown handle";
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << "only the unknown handle is worth a line: " << err;
}

// A file name may hold any byte but '/' and NUL: its control characters are
// shown escaped, so one failure stays one line and cannot drive the terminal.
TEST_F(BassCalls, ControlCharactersInANameAreShownEscaped) {
  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  // Each pair holds the raw name and the text expected in the message. Newline, tab and return
  // have short forms; other control bytes appear as \x and two hex digits, so the bell becomes
  // \x07.
  const struct {
    std::string name, shown;
  } cases[] = {
      {"two\nlines.wav", "two\\nlines.wav"},
      {"tab\there.mp3", "tab\\there.mp3"},
      {"cr\rback.wav", "cr\\rback.wav"},
      {"\x1b[31mred\x1b[0m.wav", "\\x1b[31mred\\x1b[0m.wav"},
      {"bell\a\x01\x1f.wav", "bell\\x07\\x01\\x1f.wav"},
      {"del\x7f.wav", "del\\x7f.wav"},
  };
  for (const auto& c : cases) {
    const std::string path = Path(c.name);
    // The file has to exist under the raw name, so the failure comes from its content.
    ASSERT_TRUE(WriteFile(path, std::vector<char>(5000, 'x'))) << c.shown;
    testing::internal::CaptureStderr();
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0), 0u) << c.shown;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_EQ(err.back(), '\n') << err;
    EXPECT_NE(err.find(c.shown), std::string::npos) << err;
    // Leaves out the closing newline. Without the cast, a byte such as 0xC3 would be negative
    // where char is signed and pass for a control character.
    EXPECT_TRUE(std::none_of(err.begin(), err.end() - 1, [](char ch) {
      return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F;
    })) << err;
  }
}

TEST_F(BassCalls, PlaysAFileFromMemory) {
  const std::vector<char> wav = ToneWav({.toneFrames = 22050, .hz = 1000});
  std::vector<char> padded(16 + wav.size(), 'x'); // the file starts 16 bytes in
  std::copy(wav.begin(), wav.end(), padded.begin() + 16);
  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, padded.data(), 16, 0, 0), 0u)
      << "a memory file needs a length";
  // Offset and length are equal here, so zero bytes remain to be decoded.
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, padded.data(), padded.size(), padded.size(), 0), 0u)
      << "nothing left after the offset";
  // length is the whole block, offset included.
  const HSTREAM stream = BASS_StreamCreateFile(TRUE, padded.data(), 16, padded.size(), 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
  const auto answers = FftUntilFailure(stream, 3000);
  EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const std::vector<float>& a) {
    // 1000 x 2048 / 44100 = 46.4, so the tone falls between bins and reads below its amplitude of
    // 0.5; 0.2 allows for that.
    return a[46] > 0.2f;
  })) << "1 kHz lies in bin 46";
}

TEST_F(BassCalls, FreeIsPromptWhileTheServerHangs) {
  const HSTREAM stream = StartPlaying(ToneFile("tone.wav", {}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Freezes the daemon without closing its connection, so the library gets neither a reply nor an
  // error.
  kill(FServer.Pid(), SIGSTOP);
  std::vector<float> buffer(kBins);
  auto start = Clock::now();
  // Only the time counts here; the answer itself may be either.
  BASS_ChannelGetData(stream, buffer.data(), kFft2048Request);
  EXPECT_LT(MsSince(start), 50) << "the FFT request does not wait on the server";
  start = Clock::now();
  EXPECT_TRUE(BASS_Free());
  EXPECT_LT(MsSince(start), 1000);
  kill(FServer.Pid(), SIGCONT);
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError);
}

TEST_F(BassCalls, ServerDyingMidPlaySinksTheMeterAndSaysWhy) {
  // Five seconds of tone, so that after 300 ms and a 2 s poll the file cannot have ended by
  // itself.
  const HSTREAM stream = StartPlaying(ToneFile("tone.wav", {.toneFrames = 5 * 44100}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Capturing starts before the kill, as the message may come at any moment after it.
  testing::internal::CaptureStderr();
  FServer.Kill();
  const auto answers = FftUntilFailure(stream, 2000);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(answers.empty());
  EXPECT_TRUE(AllZero(answers.back()));
  std::vector<float> buffer(kBins);
  // Shows that the polling ended by a failure and not by its time limit.
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError);
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("lost the sound server"), std::string::npos) << err;
  const auto start = Clock::now();
  EXPECT_TRUE(BASS_Free());
  EXPECT_LT(MsSince(start), 1000);
}

TEST_F(BassCalls, PlayGivesUpOnAServerThatNeverStartsTheStream) {
  const std::string path = ToneFile("tone.wav", {});
  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  // Frozen only after the stream was created, so the failure can fall in BASS_StreamPlay alone.
  kill(FServer.Pid(), SIGSTOP);
  testing::internal::CaptureStderr();
  const auto start = Clock::now();
  EXPECT_FALSE(BASS_StreamPlay(stream, FALSE, 0));
  EXPECT_LT(MsSince(start), 1000);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("tone.wav"), std::string::npos) << err;
  std::vector<float> buffer(kBins);
  EXPECT_EQ(BASS_ChannelGetData(stream, buffer.data(), kFft2048Request), kDataError)
      << "never played";
  kill(FServer.Pid(), SIGCONT);
}

TEST_F(BassCalls, StreamEndedByTheServerSinksTheMeterAndSaysWhy) {
  const HSTREAM stream = StartPlaying(ToneFile("ended.wav", {.toneFrames = 5 * 44100}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  testing::internal::CaptureStderr();
  // Given by name, the module is unloaded and its sink goes, while the daemon lives on; this
  // separates an ended stream from a lost server.
  RunCommand("pactl unload-module module-null-sink"); // the stream has nowhere left to play
  const auto answers = FftUntilFailure(stream, 2000);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(answers.empty());
  EXPECT_TRUE(AllZero(answers.back()));
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("ended.wav: the sound server ended the stream"), std::string::npos) << err;
}
