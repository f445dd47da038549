// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server going away under the audio library: absent from the
// start, frozen before a stream starts, and killed, frozen or left without a
// sink while a file plays. No call may hang or wait on the server; the FFT
// sinks to silence so the meter comes to rest; one line says why; BASS_Free
// returns promptly.
#include "Monitor.h"
#include "OnServer.h"
#include "PulseConnection.h"
#include "StderrCapture.h"
#include "Watchdog.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr double kCallLimitMs = 500; // far above a normal call, far below a blocked one
// The first call after the loss does not wait on it: a call that did would
// wait for the library's answer timeout, so half of that tells the two
// apart however slowly a loaded machine runs this thread.
constexpr double kFirstCallLimitMs = PulseConnection::kAnswerTimeoutMs / 2.0;
constexpr double kFreeLimitMs = 1000; // the library's promise for BASS_Free

struct Tick {
  std::vector<float> bins = std::vector<float>(kFft2048Bins);
  DWORD result = kDataError;
  double ms = 0; // the call took
  double at = 0; // ms since TickFor began
  float Peak() const { return *std::max_element(bins.begin(), bins.end()); }
};

Tick GetData(HSTREAM stream) {
  Tick tick;
  const auto start = Clock::now();
  tick.result = BASS_ChannelGetData(stream, tick.bins.data(), kFft2048Request);
  tick.ms = MsSince(start);
  EXPECT_LT(tick.ms, kCallLimitMs);
  return tick;
}

class ServerLoss : public OnServer {
protected:
  // Starts a 5 s tone and waits until the analyser hears it.
  HSTREAM PlayTone() {
    const HSTREAM stream =
        StartPlaying(ToneFile("tone.wav", {.toneFrames = 5 * 44100, .hz = 1000, .amplitude = 0.5}));
    const auto start = Clock::now();
    while (GetData(stream).Peak() < 0.1f && MsSince(start) < 3000)
      std::this_thread::sleep_for(40ms);
    EXPECT_GT(GetData(stream).Peak(), 0.1f) << "the tone never reached the analyser";
    return stream;
  }

  void FreePromptly() {
    Watchdog watchdog(5s, "BASS_Free");
    const auto start = Clock::now();
    BASS_Free();
    EXPECT_LT(MsSince(start), kFreeLimitMs);
  }
};

// Ticks as the player does (every 40 ms) for the given time; every answer,
// and the failures, in order.
std::vector<Tick> TickFor(HSTREAM stream, double ms) {
  std::vector<Tick> ticks;
  const auto start = Clock::now();
  while (MsSince(start) < ms) {
    const double at = MsSince(start);
    ticks.push_back(GetData(stream));
    ticks.back().at = at;
    std::this_thread::sleep_for(40ms);
  }
  return ticks;
}

// What the player's buffer holds after the ticks: it keeps its contents
// when a call fails.
const Tick* Kept(const std::vector<Tick>& ticks) {
  const auto last = std::find_if(ticks.rbegin(), ticks.rend(),
                                 [](const Tick& t) { return t.result != kDataError; });
  return last == ticks.rend() ? nullptr : &*last;
}

// Milliseconds from since until the FFT request first sees the tone (polled every
// 10 ms), or -1 if it has not within 3 s.
double MsUntilTheToneIsSeen(HSTREAM stream, Clock::time_point since) {
  while (MsSince(since) < 3000) {
    if (GetData(stream).Peak() > 0.1f)
      return MsSince(since);
    std::this_thread::sleep_for(10ms);
  }
  return -1;
}

struct LossCase {
  const char* name;
  std::function<void(SoundServer&)> lose;
  bool ends;          // the stream is over: the meter rests, then the calls fail
  const char* reason; // what the one line on standard error says; null: no line is asked for
  // PipeWire keeps the stream instead, moving it to a stand-in sink until a
  // real one comes: it plays on and nothing is said.
  bool keptByPipeWire = false;
};

const LossCase kLosses[] = {
    {"killed", [](SoundServer& s) { s.Kill(); }, true, "lost the sound server"},
    {"sink unloaded", [](SoundServer& s) { s.Pactl("unload-module module-null-sink"); }, true,
     "tone.wav: the sound server ended the stream", true},
    {"frozen", [](SoundServer& s) { s.Signal(SIGSTOP); }, false, nullptr},
};

} // namespace

TEST_P(ServerLoss, WhilePlaying) {
  for (const LossCase& loss : kLosses) {
    SCOPED_TRACE(loss.name);
    if (!Server().Running())
      Server().Start();
    Watchdog watchdog(20s, loss.name);
    const HSTREAM stream = PlayTone();
    StderrCapture capture;
    loss.lose(Server());
    const std::vector<Tick> ticks = TickFor(stream, 2000);
    ASSERT_FALSE(ticks.empty());
    EXPECT_LT(ticks.front().ms, kFirstCallLimitMs) << "the FFT request waited on the server";
    const bool playsOn = loss.keptByPipeWire && GetParam() == ServerKind::PipeWire;
    if (playsOn) {
      const Tick* kept = Kept(ticks);
      ASSERT_NE(kept, nullptr);
      EXPECT_GT(kept->Peak(), 0.1f) << "the tone plays on";
      EXPECT_NE(ticks.back().result, kDataError);
    } else if (loss.ends) {
      // The listener hears nothing now: the last answer is silence, and the
      // calls fail from then on.
      const Tick* kept = Kept(ticks);
      ASSERT_NE(kept, nullptr);
      EXPECT_LT(kept->Peak(), 1e-6f);
      EXPECT_EQ(ticks.back().result, kDataError);
      EXPECT_EQ(GetData(stream).result, kDataError);
    }
    FreePromptly();
    const std::string text = capture.Take();
    if (playsOn) {
      EXPECT_EQ(text, "");
    } else if (loss.reason) {
      EXPECT_EQ(Lines(text), 1) << text;
      EXPECT_NE(text.find(loss.reason), std::string::npos) << text;
    }
    Server().Signal(SIGCONT);
    EXPECT_EQ(GetData(stream).result, kDataError) << "after free";
    Server().Stop();
  }
}

// The server goes away mid-tone and a new one starts at the same address two
// seconds later: the tone plays on from where the listener stopped hearing
// it, within a second of the server's return, and the meter follows again.
// One line says the server was lost; nothing is said of the return.
TEST_P(ServerLoss, RestartedServerPlaysOnFromWhereTheListenerStopped) {
  Watchdog watchdog(30s, "the restarted-server case");
  constexpr double kToneSeconds = 4.0;
  const std::string path =
      ToneFile("tone.wav", {.toneFrames = static_cast<int>(kToneSeconds * 44100), .hz = 1000});
  auto before = std::make_unique<MonitorRecorder>();
  ASSERT_TRUE(before->Ok());
  const HSTREAM stream = StartPlaying(path);
  const std::vector<Tick> playing = TickFor(stream, 1200);
  const Tick* heard = Kept(playing);
  ASSERT_NE(heard, nullptr) << "no answer while the tone played";
  EXPECT_GT(heard->Peak(), 0.1f);

  StderrCapture capture;
  Server().Kill();
  const std::vector<Tick> lost = TickFor(stream, 2000);
  const Tick* rest = Kept(lost);
  ASSERT_NE(rest, nullptr);
  EXPECT_LT(rest->Peak(), 1e-6f) << "the meter rests while no server plays";
  EXPECT_EQ(lost.back().result, kDataError);
  before->Stop();

  Server().Start();
  const auto back = Clock::now();
  MonitorRecorder after;
  ASSERT_TRUE(after.Ok());
  const double followsMs = MsUntilTheToneIsSeen(stream, back);
  ASSERT_GE(followsMs, 0) << "the meter never followed the tone again";
  RecordProperty("reconnect_ms", std::to_string(followsMs));
  std::printf("the meter followed the tone again %.0f ms after the server was back\n", followsMs);
  EXPECT_LT(followsMs, 1000);
  const auto answers = FftUntilFailure(stream, 6000);
  ASSERT_FALSE(answers.empty());
  EXPECT_TRUE(AllZero(answers.back())) << "the meter sinks to rest at the end";
  EXPECT_TRUE(after.WaitForQuietAfterSound(0.1, 3000))
      << "the tone's end never reached the monitor";
  after.Stop();
  FreePromptly();

  const std::string text = capture.Take();
  EXPECT_EQ(Lines(text), 1) << text;
  EXPECT_NE(text.find("lost the sound server"), std::string::npos) << text;
  // Heard before the loss and after the return, the tone is whole: nothing
  // lost, nothing played twice (give or take the ticks and the recorder's
  // own buffering).
  const MonitorRecorder::Tone first = before->Measure(Path("before.wav"));
  const MonitorRecorder::Tone second = after.Measure(Path("after.wav"));
  ASSERT_TRUE(first.ok) << first.text;
  ASSERT_TRUE(second.ok) << second.text;
  EXPECT_NEAR(second.hz, 1000.0, 2.0) << second.text;
  std::printf("heard %.3f s before the loss and %.3f s after the return, of %.1f s\n",
              first.soundSeconds, second.soundSeconds, kToneSeconds);
  EXPECT_NEAR(first.soundSeconds + second.soundSeconds, kToneSeconds, 0.15)
      << first.text << second.text;
}

// A frozen server plays nothing, though the stream stays: once it leaves a
// request unanswered the FFT answers silence, so the bars sink, long before
// the heard position would stop (it moves on through all the server holds,
// about a second); once the server runs again the meter follows the tone
// again; nothing is said of it.
TEST_P(ServerLoss, FrozenServerSinksTheMeterUntilItRunsAgain) {
  Watchdog watchdog(20s, "the frozen-server case");
  const HSTREAM stream =
      StartPlaying(ToneFile("tone.wav", {.toneFrames = 6 * 44100, .hz = 1000, .amplitude = 0.5}));
  const std::vector<Tick> playing = TickFor(stream, 600);
  const Tick* heard = Kept(playing);
  ASSERT_NE(heard, nullptr) << "no answer while the tone played";
  ASSERT_GT(heard->Peak(), 0.1f) << "the tone never reached the analyser";

  StderrCapture capture;
  Server().Signal(SIGSTOP);
  const std::vector<Tick> frozen = TickFor(stream, 2500);
  Server().Signal(SIGCONT);
  ASSERT_FALSE(frozen.empty());
  for (const Tick& t : frozen)
    EXPECT_NE(t.result, kDataError) << "the stream is still there";
  EXPECT_LT(frozen.back().Peak(), 1e-6f) << "the meter rests while nothing is heard";
  const auto firstSilent =
      std::find_if(frozen.begin(), frozen.end(), [](const Tick& t) { return t.Peak() < 1e-6f; });
  ASSERT_NE(firstSilent, frozen.end());
  std::printf("silence answered from %.0f ms into the freeze on\n", firstSilent->at);
  // At most the quiet time a healthy server never reaches, the question's
  // time to answer and two ticks (PulseStream::kQuietMs).
  EXPECT_LT(firstSilent->at, 600) << "the meter went on showing what nobody heard";
  EXPECT_TRUE(std::all_of(firstSilent, frozen.end(), [](const Tick& t) {
    return t.Peak() < 1e-6f;
  })) << "silence, then the tone again, while frozen";

  const double followsMs = MsUntilTheToneIsSeen(stream, Clock::now());
  EXPECT_GE(followsMs, 0) << "the meter never followed the tone again";
  std::printf("the meter followed the tone again %.0f ms after the server ran again\n", followsMs);
  FreePromptly();
  EXPECT_EQ(capture.Take(), "") << "a freeze that passes is no failure";
}

TEST_P(ServerLoss, AbsentAtStart) {
  const std::string path = ToneFile("tone.wav", {.toneFrames = 22050, .hz = 1000});
  const std::string live = Server().Address();
  struct {
    const char* what;
    std::string address;
    int signal; // sent to the server before the start
  } cases[] = {
      {"nothing listening", "unix:" + Path("nobody/native"), 0},
      {"server frozen", live, SIGSTOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.signal)
      Server().Signal(c.signal);
    setenv("PULSE_SERVER", c.address.c_str(), 1);
    Watchdog watchdog(10s, c.what);
    StderrCapture capture;
    const auto start = Clock::now();
    EXPECT_FALSE(BASS_Init(-1, kRate, 0, nullptr));
    // The library's promise: false within a second (its answer timeout is half that).
    EXPECT_LT(MsSince(start), 1000);
    // The player goes on regardless; nothing it calls may crash or hang, and
    // there is never any FFT data.
    EXPECT_FALSE(BASS_Start());
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    EXPECT_EQ(stream, 0u);
    EXPECT_FALSE(BASS_StreamPlay(stream, FALSE, 0));
    EXPECT_EQ(GetData(stream).result, kDataError);
    const auto freeing = Clock::now();
    EXPECT_FALSE(BASS_Free()) << "nothing to free after a failed start";
    EXPECT_LT(MsSince(freeing), kFreeLimitMs);
    // One cause, one line: BASS_Init says why, the later calls say nothing.
    const std::string text = capture.Take();
    EXPECT_EQ(Lines(text), 1) << text;
    EXPECT_NE(text.find("no sound server"), std::string::npos) << text;
    Server().Signal(SIGCONT);
  }
}

TEST_P(ServerLoss, PlayGivesUpOnAServerThatNeverStartsTheStream) {
  const std::string path = ToneFile("tone.wav", {});
  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  Server().Signal(SIGSTOP);
  StderrCapture capture;
  const auto start = Clock::now();
  EXPECT_FALSE(BASS_StreamPlay(stream, FALSE, 0));
  EXPECT_LT(MsSince(start), 1000);
  const std::string err = capture.Take();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("tone.wav"), std::string::npos) << err;
  EXPECT_EQ(GetData(stream).result, kDataError) << "never played";
  Server().Signal(SIGCONT);
}

INSTANTIATE_ON_BOTH_SERVERS(ServerLoss);
