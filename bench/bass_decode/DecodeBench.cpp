// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of decoding, analysis and the headless tick loop, each measured
// against the bare library call it is built on, in the same run. The ratios
// are printed after the table.
#include "Analyser.h"
#include "ChannelMix.h"
#include "Frame.h"
#include "FrameSource.h"
#include "Scratch.h"
#include "TickRenderer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fftw3.h>
#include <map>
#include <numbers>
#include <sndfile.h>
#include <stdexcept>
#include <vector>

namespace {

// Both decode paths read blocks of this size, so their difference in time does not come from how
// many read calls each makes.
constexpr std::size_t kBlockFrames = 4096;

// Test files, written once per process into a scratch folder.
class Files {
public:
  // The static is built on the first call, so a run filtered to the FFT benchmarks writes no sound
  // files.
  static Files& Get() {
    static Files files;
    return files;
  }

  std::string Wav;     // 30 s, 16-bit
  std::string Mp3;     // 30 s
  std::string LongMp3; // 3 minutes, made on first use

  const std::string& Long() {
    // The encoding happens here once. Callers fetch the path before their timing loop, so the
    // three-minute encode is not part of a measurement.
    if (LongMp3.empty())
      LongMp3 = Write("long.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 180);
    return LongMp3;
  }

private:
  // FDir is declared last but is still constructed before this body runs, which Write needs for
  // its paths.
  Files() {
    Wav = Write("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 30);
    Mp3 = Write("tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 30);
  }

  // Stereo at 44100 Hz: a chord that moves, so the encoder has work to do.
  std::string Write(const char* name, int format, int seconds) {
    const std::string path = FDir.File(name);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
      throw std::runtime_error(sf_strerror(nullptr));
    std::vector<float> block(2 * kBlockFrames);
    const long frames = 44100L * seconds;
    // The block is filled whole each time, but the last write is cut to what is left. For 30 s
    // that is 1323000 frames: 322 full blocks, then 4088 of 4096 frames.
    for (long first = 0; first < frames; first += kBlockFrames) {
      for (std::size_t i = 0; i < kBlockFrames; ++i) {
        const double t = static_cast<double>(first + static_cast<long>(i)) / 44100;
        // The phase is f * t, so the pitch heard is f + 200 t cos(t), not f: the sweep widens with
        // time, reaching about 6 kHz near 30 s.
        const double f = 220 + 200 * std::sin(t);
        block[2 * i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * f * t));
        // The right channel runs at 1.5 times the left one's frequency, so the two differ and a
        // stereo encoder cannot treat them as one signal.
        block[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 1.5 * f * t));
      }
      sf_writef_float(file, block.data(), std::min<long>(kBlockFrames, frames - first));
    }
    sf_close(file);
    return path;
  }

  ScratchDir FDir;
};

// Opening and closing are part of the timed work here and in OurFrames, so the comparison covers a
// whole pass over the file.
long BareSndfile(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // sf_readf_float counts frames, not samples, so the buffer needs room for a block times the
  // channel count.
  std::vector<float> block(kBlockFrames * static_cast<std::size_t>(info.channels));
  long total = 0;
  for (sf_count_t n; (n = sf_readf_float(file, block.data(), kBlockFrames)) > 0;)
    total += n;
  sf_close(file);
  benchmark::DoNotOptimize(block.data());
  return total;
}

long OurFrames(const std::string& path) {
  std::string error;
  // The requested rate equals that of the files Write makes, which keeps rate conversion out of
  // the comparison with BareSndfile.
  auto source = FrameSource::OpenFile(path, 44100, error);
  std::vector<float> block(kBlockFrames * kFrameChannels);
  long total = 0;
  for (std::size_t n; (n = source->Read(block.data(), kBlockFrames)) > 0;)
    total += static_cast<long>(n);
  benchmark::DoNotOptimize(block.data());
  return total;
}

// The path is evaluated by the caller before the loop starts, so creating the test files is not
// timed.
void Decode(benchmark::State& state, long (*decode)(const std::string&), const std::string& path) {
  long frames = 0;
  for (auto _ : state)
    frames = decode(path);
  // Each pass decodes the same file, so the last pass's count stands for all of them, and items
  // per second reads as frames per second.
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_WavBareSndfile(benchmark::State& s) {
  Decode(s, BareSndfile, Files::Get().Wav);
}
void BM_WavFrameSource(benchmark::State& s) {
  Decode(s, OurFrames, Files::Get().Wav);
}
void BM_Mp3BareSndfile(benchmark::State& s) {
  Decode(s, BareSndfile, Files::Get().Mp3);
}
void BM_Mp3FrameSource(benchmark::State& s) {
  Decode(s, OurFrames, Files::Get().Mp3);
}

void BM_FftBareExecute(benchmark::State& state) {
  float* in = fftwf_alloc_real(Analyser::kSize);
  fftwf_complex* out = fftwf_alloc_complex(Analyser::kBins);
  // FFTW_ESTIMATE matches the flag Analyser plans with. A different flag here could pick another
  // algorithm and skew the ratio.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(Analyser::kSize, in, out, FFTW_ESTIMATE);
  // The input is filled after planning, an order that stays right under planner flags that
  // overwrite the arrays while measuring.
  for (std::size_t n = 0; n < Analyser::kSize; ++n)
    in[n] = static_cast<float>(std::sin(0.1 * static_cast<double>(n)));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out[7][0]);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  fftwf_free(in);
}

// A stereo window copied out, mixed to mono and analysed: the analysis with
// the most work around it. The player's own request, which reads a history
// that is already mono, is measured in bench/bass_playback.
void BM_FftAnalyserCallAndCopy(benchmark::State& state) {
  // Four windows of stereo history: the start stays below three windows, so a copy of one more
  // window always ends inside it.
  std::vector<float> history(kFrameChannels * 4 * Analyser::kSize);
  for (std::size_t i = 0; i < history.size(); ++i)
    history[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  std::vector<float> window(kFrameChannels * Analyser::kSize), mono(Analyser::kSize),
      out(Analyser::kBins);
  Analyser analyser;
  std::size_t at = 0;
  for (auto _ : state) {
    // The position counts frames, hence the factor kFrameChannels to reach the interleaved sample.
    std::memcpy(window.data(), history.data() + kFrameChannels * at, window.size() * sizeof(float));
    MixToMono(window.data(), Analyser::kSize, kFrameChannels, mono.data());
    analyser.Magnitudes(mono.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    // Moving the start makes each pass read different data. It goes 0, 1764, 3528, 5292, then 7056
    // wraps at 6144 to 912.
    at = (at + 1764) % (3 * Analyser::kSize);
  }
}

void BM_LongMp3BareSndfile(benchmark::State& s) {
  Decode(s, BareSndfile, Files::Get().Long());
}

void BM_LongMp3RenderTicks(benchmark::State& state) {
  const std::string& path = Files::Get().Long();
  long frames = 0;
  for (auto _ : state) {
    std::string error;
    // A source is used up by one pass, so each iteration opens a new one with its own renderer,
    // and that cost is timed too.
    auto source = FrameSource::OpenFile(path, TickRenderer::kRate, error);
    TickRenderer renderer(*source, false);
    float sum = 0;
    while (renderer.Next())
      sum += renderer.Levels()[3];
    benchmark::DoNotOptimize(sum);
    // Counted as whole ticks times their length. This feeds only the items-per-second column; the
    // ratio is taken from CPU time.
    frames = renderer.Tick() * static_cast<long>(TickRenderer::kTickFrames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

// RatioReporter finds results by these function names, and a renamed one silently drops its ratio
// line. Both halves of a pair need the same unit, because the times are divided as reported.
BENCHMARK(BM_WavBareSndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavFrameSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3BareSndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3FrameSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftBareExecute);
BENCHMARK(BM_FftAnalyserCallAndCopy);
BENCHMARK(BM_LongMp3BareSndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongMp3RenderTicks)->Unit(benchmark::kMillisecond);

// The console table, then each measurement as a ratio to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, later entries replace earlier ones under the same name, so the median,
    // reported after the single runs, is what stays. Mean and deviation rows are skipped.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        FCpuTime[run.run_name.function_name] = run.GetAdjustedCPUTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios (CPU time, same run):\n");
    Ratio("WAV decode, rate vs bare sf_readf_float (want >= 0.8)", "BM_WavBareSndfile",
          "BM_WavFrameSource");
    Ratio("MP3 decode, rate vs bare libsndfile MP3 (want >= 0.9)", "BM_Mp3BareSndfile",
          "BM_Mp3FrameSource");
    Ratio("tick loop on 3 min MP3, rate vs bare libsndfile MP3 (want >= 0.8)",
          "BM_LongMp3BareSndfile", "BM_LongMp3RenderTicks");
    // This ratio is turned round: time over time, so lower is better, while Ratio gives a rate,
    // where higher is better.
    const double bare = Time("BM_FftBareExecute"), ours = Time("BM_FftAnalyserCallAndCopy");
    if (bare > 0 && ours > 0)
      std::printf("  analyser call + copy, time vs bare fftwf_execute (want <= 3): %.2fx\n",
                  ours / bare);
  }

private:
  // Zero means the benchmark did not run, for example because a filter left it out. Callers then
  // print no ratio, which also avoids dividing by zero.
  double Time(const std::string& name) const {
    const auto found = FCpuTime.find(name);
    return found == FCpuTime.end() ? 0.0 : found->second;
  }
  void Ratio(const char* what, const std::string& baseline, const std::string& ours) const {
    // Baseline time over our time is our relative speed: 8 ms against 10 ms prints 0.80x.
    const double b = Time(baseline), o = Time(ours);
    if (b > 0 && o > 0)
      std::printf("  %s: %.2fx\n", what, b / o);
  }

  std::map<std::string, double> FCpuTime;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv, so whatever remains is a mistake and ends the
  // run before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
