// SPDX-License-Identifier: GPL-3.0-or-later
// Magnitudes of the 2048-point real FFT of a Hann-windowed mono block.
// Planned once; nothing is allocated per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class Analyser {
public:
  static constexpr std::size_t kSize = 2048; // frames in a block
  static constexpr std::size_t kBins = 1025; // kSize / 2 + 1

  Analyser();
  ~Analyser();
  Analyser(const Analyser&) = delete;
  Analyser& operator=(const Analyser&) = delete;

  // in: kSize mono samples, oldest first. out: kBins values |X[k]| * 4 / kSize
  // of the periodic Hann window w[n] = 0.5 (1 - cos(2 pi n / kSize)).
  void Magnitudes(const float* in, float* out);

  struct Impl;

private:
  std::unique_ptr<Impl> FImpl;
};

// Whether the block of Analyser::kSize frames that ends at frame windowEnd
// (exclusive) lies wholly past the end of a file of fileFrames frames: it is
// all silence, and so is every block after it.
constexpr bool WindowPastEnd(std::int64_t windowEnd, std::int64_t fileFrames) {
  return windowEnd - static_cast<std::int64_t>(Analyser::kSize) >= fileFrames;
}
