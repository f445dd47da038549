// SPDX-License-Identifier: GPL-3.0-or-later
// One FFT request as the player's tick makes it (copy the window out of the
// output history, window, transform, magnitudes) against one bare
// fftwf_execute of the same size and planning. Compare the two in one run:
// the request should cost at most 3x the bare transform.
#include "Analyser.h"
#include "OutputHistory.h"
#include "PlayingStream.h"
#include "PulseStream.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kSize = Analyser::kSize;

std::vector<float> Tone(std::size_t frames) {
  std::vector<float> samples(frames);
  for (std::size_t n = 0; n < frames; ++n)
    samples[n] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(n)));
  return samples;
}

void BareFft(benchmark::State& state) {
  float* in = fftwf_alloc_real(kSize);
  fftwf_complex* out = fftwf_alloc_complex(kSize / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kSize), in, out, FFTW_ESTIMATE);
  const std::vector<float> tone = Tone(kSize);
  std::copy(tone.begin(), tone.end(), in);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out[1][0]);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  fftwf_free(in);
}

// The history a playing stream keeps, with the window ending the server's
// buffer before the newest frame.
struct PlayingHistory {
  static constexpr std::size_t kCapacity = kRate * PlayingStream::kHistorySeconds + kSize;
  OutputHistory history{kCapacity};
  std::int64_t end;
  PlayingHistory() {
    const std::vector<float> tone = Tone(kCapacity + kSize / 2);
    history.Append(tone.data(), tone.size());
    end = history.Written() - kRate * PulseStream::kTargetLatencyMs / 1000;
  }
};

// The copy alone, to show where the request's time goes.
void HistoryCopy(benchmark::State& state) {
  PlayingHistory playing;
  std::vector<float> window(kSize);
  for (auto _ : state) {
    playing.history.CopyWindow(playing.end, window.data(), kSize);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

void FftRequest(benchmark::State& state) {
  PlayingHistory playing;
  OutputHistory& history = playing.history;
  const std::int64_t end = playing.end;
  Analyser analyser;
  std::vector<float> window(kSize);
  std::vector<float> bins(Analyser::kBins);
  for (auto _ : state) {
    history.CopyWindow(end, window.data(), kSize);
    analyser.Magnitudes(window.data(), bins.data());
    benchmark::DoNotOptimize(bins.data());
    benchmark::ClobberMemory();
  }
}

} // namespace

BENCHMARK(BareFft);
BENCHMARK(HistoryCopy);
BENCHMARK(FftRequest);
BENCHMARK_MAIN();
