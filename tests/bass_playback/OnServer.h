// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the library calls share: a private sound server of the
// kind the case is instantiated with (every case runs on PulseAudio and on
// PipeWire), tone files in its folder, and the FFT request polled as the
// player's tick polls it.
#pragma once

#include "Bass.h"
#include "Bytes.h"
#include "PlayingStream.h"
#include "PulseConnection.h"
#include "SoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct ToneSpec {
  int rate = 44100;       // Hz
  int silentFrames = 0;   // before the tone
  int toneFrames = 44100; // length of the tone
  double hz = 440.0;
  double amplitude = 0.5; // of full scale
};

// Mono 32-bit float WAV of silence, then a cosine tone.
Bytes ToneWav(const ToneSpec& tone);

// Runs every case on both kinds of server.
#define INSTANTIATE_ON_BOTH_SERVERS(fixture)                                                       \
  INSTANTIATE_TEST_SUITE_P(                                                                        \
      , fixture, testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),                    \
      [](const testing::TestParamInfo<ServerKind>& kind) { return ServerName(kind.param); })

std::string ServerName(ServerKind kind);
// How GoogleTest shows the parameter.
void PrintTo(ServerKind kind, std::ostream* out);

class OnServer : public testing::TestWithParam<ServerKind> {
protected:
  static constexpr DWORD kRate = 44100; // Hz, as the player asks

  OnServer();
  // Frees the library, within a bounded time.
  void TearDown() override;

  SoundServer& Server() { return FServer; }
  std::string Path(const std::string& name) const { return FServer.Dir().File(name); }
  // Writes the tone to Path(name) and returns that path.
  std::string ToneFile(const std::string& name, const ToneSpec& tone) const;
  // BASS_Init, BASS_Start, open, play: as the player does.
  HSTREAM StartPlaying(const std::string& path) const;
  // The same with the library's own classes, below its calls, so that a
  // case can look at the stream on the server; on failure the case fails
  // and the stream is null.
  struct Played {
    std::unique_ptr<PulseConnection> connection; // outlives the stream
    std::unique_ptr<PlayingStream> stream;
  };
  Played PlayDirectly(const std::string& path, const std::string& mediaName) const;

private:
  SoundServer FServer;
};

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start);
int Lines(const std::string& text);
bool AllZero(const std::vector<float>& bins);
// Polls the FFT request every 5 ms until it fails or timeoutMs pass; returns
// every answer, in order.
std::vector<std::vector<float>> FftUntilFailure(HSTREAM stream, int timeoutMs);
