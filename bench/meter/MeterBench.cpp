// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of one meter frame and of the band levels, each beside a baseline run
// in the same process: compare BM_MeterDraw with BM_FillAndTwoCopies (the
// memory traffic every frame needs) and BM_BandLevels with BM_PlainSum (the
// additions the levels need). The targets are ratios of at most 2.0.
#include "BandLevels.h"
#include "BitBlt.h"
#include "MeterSettings.h"
#include "Raster.h"
#include "Spectrum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrames = 256; // length of the level sequence before it repeats

// Small deterministic generator, so every run draws the same frames.
struct Lcg {
  std::uint32_t state = 12345;
  float Next() { // [0, 1)
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / 16777216.0f;
  }
};

// Music-like levels, pixels: louder in the low bands, beating at a few
// rates, jittering frame to frame, with a short silence now and then.
std::vector<float> MusicLevels() {
  Lcg rng;
  std::vector<float> levels(std::size_t{kFrames} * kBandCount);
  for (int frame = 0; frame < kFrames; ++frame)
    for (int band = 0; band < kBandCount; ++band) {
      const float loudness = 70.0f - 3.0f * float(band);
      const float beat = 0.5f + 0.5f * std::sin(0.7f * float(frame) + 0.4f * float(band));
      const bool silent = frame % 64 >= 58;
      levels[std::size_t(frame) * kBandCount + std::size_t(band)] =
          silent ? 0.0f : loudness * (0.3f + 0.5f * beat + 0.2f * rng.Next());
    }
  return levels;
}

void BM_MeterDraw(benchmark::State& state) {
  TSpectrum meter(kMeterWidth, kMeterHeight, kBandCount);
  ApplyMeterSettings(meter);
  Raster target(kMeterWidth, kMeterHeight);
  const std::vector<float> levels = MusicLevels();
  int frame = 0;
  for (auto _ : state) {
    meter.Draw(&target, std::span(levels).subspan(std::size_t(frame) * kBandCount, kBandCount));
    benchmark::DoNotOptimize(target.Pixels().data());
    benchmark::ClobberMemory();
    frame = (frame + 1) % kFrames;
  }
}
BENCHMARK(BM_MeterDraw);

// The floor under a frame: fill the raster once and copy it twice.
void BM_FillAndTwoCopies(benchmark::State& state) {
  const std::size_t pixels = std::size_t{kMeterWidth} * kMeterHeight;
  std::vector<TColor> buffer(pixels), target(pixels);
  for (auto _ : state) {
    std::fill(buffer.begin(), buffer.end(), clBlack);
    std::memcpy(target.data(), buffer.data(), pixels * sizeof(TColor));
    benchmark::ClobberMemory();
    std::memcpy(target.data(), buffer.data(), pixels * sizeof(TColor));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillAndTwoCopies);

std::vector<float> Magnitudes() {
  Lcg rng;
  std::vector<float> fft(kFftBinCount);
  for (float& m : fft)
    m = 0.05f * rng.Next();
  return fft;
}

void BM_BandLevels(benchmark::State& state) {
  const std::vector<float> fft = Magnitudes();
  float levels[kBandCount];
  for (auto _ : state) {
    ComputeBandLevels(fft.data(), kBandEdgeValues.data(), levels);
    benchmark::DoNotOptimize(levels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BandLevels);

// The same magnitudes the bands read (inner edge bins twice), laid end to end
// and summed in one plain float loop.
void BM_PlainSum(benchmark::State& state) {
  const std::vector<float> fft = Magnitudes();
  std::vector<float> values;
  for (int band = 0; band < kBandCount; ++band)
    for (int k = kBandEdgeValues[band]; k <= kBandEdgeValues[band + 1]; ++k)
      values.push_back(fft[std::size_t(k)]);
  state.counters["floats"] = double(values.size());
  for (auto _ : state) {
    float sum = 0.0f;
    for (float v : values)
      sum += v;
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainSum);

} // namespace

BENCHMARK_MAIN();
