// SPDX-License-Identifier: GPL-3.0-or-later
// The player's tick without a display or sound server: every 40 ms of the
// file's output the FFT of the 2048 frames before that moment, the band
// levels and, if wanted, one meter picture drawn as the window draws it.
#pragma once

#include "Analyser.h"
#include "BandLevels.h"
#include "MeterSettings.h"
#include "Raster.h"
#include "Spectrum.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class FrameSource;

class TickRenderer {
public:
  static constexpr int kRate = kOutputRate;     // Hz, the player's output rate
  static constexpr long kTickMs = kMeterTickMs; // the player's timer interval
  static constexpr std::size_t kTickFrames = std::size_t{kRate} * kTickMs / 1000; // 1764
  static_assert(kTickFrames * 1000 == std::size_t{kRate} * kTickMs, "a tick is whole frames");

  // The ticks a file of frames frames at kRate gives: up to the first whose
  // window lies wholly past the end.
  static constexpr long TicksFor(std::int64_t frames) {
    return static_cast<long>((frames + static_cast<std::int64_t>(Analyser::kSize) +
                              static_cast<std::int64_t>(kTickFrames) - 1) /
                             static_cast<std::int64_t>(kTickFrames)) +
           1;
  }

  // source must be at kRate and outlive the renderer. With drawPictures false
  // only the levels are computed.
  TickRenderer(FrameSource& source, bool drawPictures);

  // Computes the next tick; false once the last one (the first whose window
  // lies wholly past the end, all levels 0) has been given.
  bool Next();

  long Tick() const { return FTick; } // index i of the tick Next() computed; it is at i x 40 ms
  const std::array<float, kBandCount>& Levels() const { return FLevels; }
  const Raster& Picture() const { return FMeter.Buffer(); }
  // The stereo frames Next() read from the file (kFrameChannels floats each):
  // the sound heard from the tick before up to this one; none for tick 0 and
  // once the file has ended.
  const float* Sound() const { return FStereo.data(); }
  std::size_t SoundFrames() const { return FFresh; }

private:
  void Advance();

  FrameSource& FSource;
  bool FDrawPictures;
  Analyser FAnalyser;
  TSpectrum FMeter;
  Raster FTarget;             // the paint box the meter copies its frames to
  std::vector<float> FWindow; // Analyser::kSize mono frames ending at the tick's position
  std::vector<float> FStereo; // kTickFrames frames, one tick of output
  std::vector<float> FFft;    // Analyser::kBins magnitudes
  std::array<float, kBandCount> FLevels{};
  long FTick = -1;
  std::size_t FFresh = 0; // frames of FStereo the last tick read
  long FRead = 0;         // frames the source has given
  bool FEnded = false;    // the source is exhausted; FRead is the file's length
  bool FDone = false;
};
