// SPDX-License-Identifier: GPL-3.0-or-later
// The FFT behind the meter, over FFTW's single-precision real transform.
#include "Analyser.h"

#include <cmath>
#include <fftw3.h>
#include <mutex>
#include <numbers>

namespace {

// FFTW's planner keeps global state: plans are made and destroyed one at a time.
std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

constexpr float kScale = 4.0f / Analyser::kSize; // a centred full-scale sine reads 1.0

} // namespace

struct Analyser::Impl {
  float* Windowed = nullptr;         // kSize, FFTW-aligned
  fftwf_complex* Spectrum = nullptr; // kBins
  fftwf_plan Plan = nullptr;
  float Window[kSize]; // periodic Hann
};

Analyser::Analyser() : FImpl(std::make_unique<Impl>()) {
  for (std::size_t n = 0; n < kSize; ++n)
    FImpl->Window[n] = static_cast<float>(
        0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / kSize)));
  FImpl->Windowed = fftwf_alloc_real(kSize);
  FImpl->Spectrum = fftwf_alloc_complex(kBins);
  std::lock_guard<std::mutex> guard(PlannerLock());
  FImpl->Plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kSize), FImpl->Windowed, FImpl->Spectrum,
                                      FFTW_ESTIMATE);
}

Analyser::~Analyser() {
  {
    std::lock_guard<std::mutex> guard(PlannerLock());
    fftwf_destroy_plan(FImpl->Plan);
  }
  fftwf_free(FImpl->Spectrum);
  fftwf_free(FImpl->Windowed);
}

void Analyser::Magnitudes(const float* in, float* out) {
  Impl& s = *FImpl;
  for (std::size_t n = 0; n < kSize; ++n)
    s.Windowed[n] = in[n] * s.Window[n];
  fftwf_execute(s.Plan);
  for (std::size_t k = 0; k < kBins; ++k) {
    const float re = s.Spectrum[k][0];
    const float im = s.Spectrum[k][1];
    out[k] = std::sqrt(re * re + im * im) * kScale;
  }
}
