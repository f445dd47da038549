// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: arbitrary bytes as an audio file through the decoder, the
// resampler (at a few output rates), the down-mix and the analyser. A file
// either fails with a one-line reason or yields frames that are finite and
// within full scale, and magnitudes that are finite and in range.
#include "Analyser.h"
#include "ChannelMix.h"
#include "Frame.h"
#include "FrameSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

// Output rates: the usual one (no resampling for 44.1 kHz files), and two
// that make every file go through the resampler.
constexpr std::array<int, 3> kRates = {44100, 48000, 22050};
// 1.4 s at 48 kHz: well past the resampler's start-up and many analyser
// blocks. A tiny file may claim a very low rate, which resamples to a long
// output that only repeats the same code.
constexpr std::size_t kMaxFrames = 1 << 16;
constexpr std::size_t kBlockFrames = 1000; // not a divisor of Analyser::kSize

// |X[k]| * 4 / N of samples within +-1 is at most 4 / N * sum of the window,
// that is 2.
constexpr float kMaxMagnitude = 2.0f + 1e-4f;

void Analyse(Analyser& analyser, const std::vector<float>& mono) {
  static std::array<float, Analyser::kBins> out;
  analyser.Magnitudes(mono.data(), out.data());
  for (float m : out)
    Check(std::isfinite(m) && m >= 0.0f && m <= kMaxMagnitude);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Analyser analyser;
  std::vector<float> frames(kBlockFrames * kFrameChannels);
  std::vector<float> mono(Analyser::kSize);

  for (int rate : kRates) {
    std::string error;
    auto source = FrameSource::OpenMemory(data, size, rate, error);
    if (!source) {
      Check(!error.empty() && error.find('\n') == std::string::npos);
      continue;
    }
    Check(source->OutputRate() == rate && source->FileRate() > 0 && source->FileChannels() > 0);
    std::size_t total = 0, filled = 0;
    while (total < kMaxFrames) {
      const std::size_t n = source->Read(frames.data(), kBlockFrames);
      Check(n <= kBlockFrames);
      if (n == 0)
        break;
      total += n;
      for (std::size_t i = 0; i < n * kFrameChannels; ++i)
        Check(std::isfinite(frames[i]) && std::fabs(frames[i]) <= 1.0f);
      // Whole blocks of the analyser, as the playback history feeds it.
      std::size_t done = 0;
      while (done < n) {
        const std::size_t take = std::min(n - done, Analyser::kSize - filled);
        MixToMono(frames.data() + done * kFrameChannels, take, kFrameChannels,
                  mono.data() + filled);
        filled += take;
        done += take;
        if (filled == Analyser::kSize) {
          Analyse(analyser, mono);
          filled = 0;
        }
      }
    }
    if (total >= kMaxFrames)
      continue;
    // Once exhausted it stays exhausted.
    Check(source->Read(frames.data(), kBlockFrames) == 0);
  }
  return 0;
}
