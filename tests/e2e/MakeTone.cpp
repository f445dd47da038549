// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a test tone for the end-to-end tests: a sine at 44100 Hz, stereo,
// as 16-bit WAV, 16-bit FLAC or MP3, chosen by the file's extension.
// FREQUENCY "music" writes a tune instead: a new note every 150 ms, each a
// decaying tone with an overtone, over every band of the meter, so that every
// frame differs. SILENCE_S seconds of silence may follow; the sound then
// fades out over its last kFadeSeconds, so that it stops without a click
// (which would light every band for a moment).
// .opus writes Ogg Opus at 48000 Hz. TITLE, ARTIST and ALBUM, when given, are
// written as the file's tags (for MP3 in Latin-1).
// Usage: make-tone OUT.wav|OUT.flac|OUT.mp3|OUT.opus FREQUENCY_HZ|music SECONDS
//                  [AMPLITUDE 0..1 [SILENCE_S | TITLE ARTIST ALBUM]]
#include "EncodedSound.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <numbers>
#include <string>

namespace {

// The tune at time t seconds, within [-1, 1]: notes of 150 ms walking over
// 80 Hz to 10 kHz in a fixed, irregular order.
double Tune(double t) {
  constexpr double kNoteSeconds = 0.15;
  const auto note = static_cast<long>(t / kNoteSeconds);
  const double since = t - double(note) * kNoteSeconds;
  const double step = double((note * 37) % 64) / 63.0; // 0..1, irregular
  const double hz = 80.0 * std::pow(125.0, step);      // 80 Hz .. 10 kHz
  const double decay = std::exp(-since * 12.0);
  const double w = 2 * std::numbers::pi * hz * since;
  return decay * (0.7 * std::sin(w) + 0.3 * std::sin(2.0 * w));
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 8 || argc == 7) {
    std::fprintf(stderr,
                 "usage: make-tone OUT.wav|OUT.flac|OUT.mp3|OUT.opus FREQUENCY_HZ|music SECONDS\n"
                 "                 [AMPLITUDE [SILENCE_S | TITLE ARTIST ALBUM]]\n");
    return 2;
  }
  const std::string out = argv[1];
  const bool music = std::string(argv[2]) == "music";
  const double frequency = music ? 0.0 : std::atof(argv[2]);
  const double seconds = std::atof(argv[3]);
  const double amplitude = argc >= 5 ? std::atof(argv[4]) : 0.5;
  const double silence = argc == 6 ? std::atof(argv[5]) : 0.0;

  const auto named = [&out](const char* lower, const char* upper) {
    return out.size() > std::strlen(lower) && (out.ends_with(lower) || out.ends_with(upper));
  };
  const bool opus = named(".opus", ".OPUS");
  const int kRate = opus ? 48000 : 44100; // Hz
  const SoundEncoding encoding = {
      .Format = named(".mp3", ".MP3")     ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)
                : named(".flac", ".FLAC") ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                : opus                    ? (SF_FORMAT_OGG | SF_FORMAT_OPUS)
                                          : (SF_FORMAT_WAV | SF_FORMAT_PCM_16),
      .Rate = kRate,
      .Channels = 2,
      .Title = argc == 8 ? argv[5] : "",
      .Artist = argc == 8 ? argv[6] : "",
      .Album = argc == 8 ? argv[7] : "",
  };
  try {
    const long soundFrames = std::lround(seconds * kRate);
    constexpr double kFadeSeconds = 0.05;
    WriteSound(out, encoding, soundFrames + std::lround(silence * kRate), [&](long i, int) {
      if (i >= soundFrames)
        return 0.0f;
      const double t = double(i) / kRate;
      const double left = double(soundFrames - i) / kRate;
      const double fade = silence > 0 && left < kFadeSeconds
                              ? 0.5 - 0.5 * std::cos(std::numbers::pi * left / kFadeSeconds)
                              : 1.0;
      return float(fade * amplitude *
                   (music ? Tune(t) : std::sin(2 * std::numbers::pi * frequency * t)));
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-tone: %s\n", e.what());
    return 1;
  }
  return 0;
}
