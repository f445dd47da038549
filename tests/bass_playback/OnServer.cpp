// SPDX-License-Identifier: GPL-3.0-or-later
// The shared fixture of the library-call tests.
#include "OnServer.h"

#include "DesktopId.h"
#include "FrameSource.h"
#include "Watchdog.h"
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

using namespace std::chrono_literals;

Bytes ToneWav(const ToneSpec& tone) {
  std::vector<float> samples(static_cast<std::size_t>(tone.silentFrames + tone.toneFrames));
  // The vector starts zeroed, so the silence needs no writing. The cosine starts at its peak: with
  // 13230 silent frames, sample 13230 is already at full amplitude, which gives the tone a sharp
  // first frame to time against.
  for (int t = 0; t < tone.toneFrames; ++t)
    samples[static_cast<std::size_t>(tone.silentFrames + t)] = static_cast<float>(
        tone.amplitude * std::cos(2 * std::numbers::pi * tone.hz * t / tone.rate));
  return FloatWav(static_cast<std::uint32_t>(tone.rate), 1, samples);
}

std::string ServerName(ServerKind kind) {
  // GoogleTest builds test names from this, so each kind needs its own name, made of letters,
  // digits or underscores only.
  return kind == ServerKind::PipeWire ? "PipeWire" : "PulseAudio";
}

void PrintTo(ServerKind kind, std::ostream* out) {
  *out << ServerName(kind);
}

// The PulseAudio sink takes float samples, as PipeWire's does, so a sample
// beyond full scale would reach the monitor unclipped.
OnServer::OnServer() : FServer(GetParam(), "norewinds=1 format=float32le") {}

void OnServer::TearDown() {
  // Declared before the call so that its scope covers it. TearDown runs before FServer is
  // destroyed, so the library is freed while the server object still exists.
  Watchdog watchdog(5s, "BASS_Free");
  BASS_Free();
}

std::string OnServer::ToneFile(const std::string& name, const ToneSpec& tone) const {
  const std::string path = Path(name);
  WriteBytes(path, ToneWav(tone));
  return path;
}

HSTREAM OnServer::StartPlaying(const std::string& path) const {
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: after a
  // failure the later calls still run and the caller may get 0.
  EXPECT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  EXPECT_TRUE(BASS_Start());
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
  EXPECT_NE(stream, 0u);
  EXPECT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
  return stream;
}

OnServer::Played OnServer::PlayDirectly(const std::string& path,
                                        const std::string& mediaName) const {
  Played played;
  std::string error;
  played.connection = PulseConnection::Connect("Spectrum", kDesktopId, error);
  // Without a connection the source stays null, so the stream does too, and the failure below
  // reports the error.
  auto source =
      played.connection ? FrameSource::OpenFile(path, static_cast<int>(kRate), error) : nullptr;
  if (source) {
    played.stream =
        std::make_unique<PlayingStream>(std::move(source), mediaName, static_cast<int>(kRate));
    // Callers test only the stream pointer, so one that did not start must not be left in it.
    if (!played.stream->Play(*played.connection, error))
      played.stream.reset();
  }
  if (!played.stream)
    ADD_FAILURE() << "cannot play " << path << ": " << error;
  return played;
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Lines(const std::string& text) {
  // Counts newlines: text after the last one is not counted, and empty text gives 0.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

bool AllZero(const std::vector<float>& bins) {
  return std::all_of(bins.begin(), bins.end(), [](float v) { return v == 0.0f; });
}

std::vector<std::vector<float>> FftUntilFailure(HSTREAM stream, int timeoutMs) {
  std::vector<std::vector<float>> answers;
  const auto start = Clock::now();
  std::vector<float> buffer(kFft2048Bins);
  while (MsSince(start) < timeoutMs) {
    if (BASS_ChannelGetData(stream, buffer.data(), kFft2048Request) == kDataError)
      break;
    // A copy, as the next request overwrites the buffer. The 5 ms sleep after each makes 40
    // answers span at least 200 ms.
    answers.push_back(buffer);
    std::this_thread::sleep_for(5ms);
  }
  return answers;
}
