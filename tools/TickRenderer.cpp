// SPDX-License-Identifier: GPL-3.0-or-later
// Tick i covers the frames [i x 1764 - 2048, i x 1764); frames before the
// start and after the end of the file are silence.
#include "TickRenderer.h"

#include "ChannelMix.h"
#include "Frame.h"
#include "FrameSource.h"
#include "MeterSettings.h"

#include <algorithm>
#include <cstdint>

// The band levels read every bin the analyser makes, as the player's do from
// its FFT request.
static_assert(kFftBinCount == Analyser::kBins);

TickRenderer::TickRenderer(FrameSource& source, bool drawPictures)
    : FSource(source), FDrawPictures(drawPictures), FMeter(kMeterWidth, kMeterHeight, kBandCount),
      FTarget(kMeterWidth, kMeterHeight), FWindow(Analyser::kSize, 0.0f),
      FStereo(kFrameChannels * kTickFrames), FFft(Analyser::kBins) {
  ApplyMeterSettings(FMeter);
}

// Moves the window one tick on: drops the oldest kTickFrames frames and
// appends the next kTickFrames of the file, silence past its end.
void TickRenderer::Advance() {
  std::size_t got = 0;
  while (!FEnded && got < kTickFrames) {
    const std::size_t n = FSource.Read(FStereo.data() + kFrameChannels * got, kTickFrames - got);
    FEnded = n == 0;
    got += n;
  }
  FRead += static_cast<long>(got);
  FFresh = got;
  std::copy(FWindow.begin() + kTickFrames, FWindow.end(), FWindow.begin());
  float* fresh = FWindow.data() + (Analyser::kSize - kTickFrames);
  MixToMono(FStereo.data(), got, kFrameChannels, fresh);
  std::fill(fresh + got, fresh + kTickFrames, 0.0f);
}

bool TickRenderer::Next() {
  if (FDone)
    return false;
  ++FTick;
  if (FTick > 0)
    Advance();
  FAnalyser.Magnitudes(FWindow.data(), FFft.data());
  ComputeBandLevels(FFft.data(), kBandEdgeValues.data(), FLevels.data());
  if (FDrawPictures)
    FMeter.Draw(&FTarget, FLevels);
  // Frames up to the window's end have been asked for, so a window past the
  // end can only be seen once the source has run out.
  FDone = FEnded && WindowPastEnd(FTick * static_cast<std::int64_t>(kTickFrames), FRead);
  return true;
}
