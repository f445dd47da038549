// SPDX-License-Identifier: GPL-3.0-or-later
// libsoxr behind a small streaming interface.
#include "SoxrResampler.h"

#include <soxr.h>

#include <algorithm>

std::unique_ptr<SoxrResampler> SoxrResampler::Create(int inputRate, int outputRate, int channels,
                                                     std::string& error) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t status = nullptr;
  soxr_t s = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &status, &io,
                         &quality, nullptr);
  if (!s || status) {
    // No object owns the handle yet, so it has to be released here.
    soxr_delete(s);
    error = std::string("cannot resample: ") + soxr_strerror(status);
    return nullptr;
  }
  std::unique_ptr<SoxrResampler> resampler(new SoxrResampler);
  resampler->FSoxr = s;
  // The cast comes before the division: 44100 / 48000 in integers would give 0, and Process
  // divides by this ratio.
  resampler->FRatio = static_cast<double>(outputRate) / inputRate;
  return resampler;
}

SoxrResampler::~SoxrResampler() {
  soxr_delete(FSoxr);
}

std::size_t SoxrResampler::Process(const float* in, std::size_t inFrames, float* out,
                                   std::size_t outFrames, std::size_t& produced) {
  size_t used = 0;
  size_t made = 0;
  // From 1 Hz to 44100 Hz this is 1048576 / 44100, so 23 frames a call. The floor of 1 keeps input
  // moving at even steeper ratios.
  const auto most = static_cast<std::size_t>(std::max(1.0, kMaxHeldOutput / FRatio));
  // After a filled output this call only drains: it offers no input and consumes none, so the
  // caller offers the same frames again.
  const std::size_t offered = FFull ? 0 : std::min(inFrames, most);
  const bool failed = soxr_process(FSoxr, in, offered, &used, out, outFrames, &made) != nullptr;
  FFull = made == outFrames;
  if (failed) {
    produced = 0;
    return inFrames; // drop input the resampler refuses rather than offer it forever
  }
  produced = made;
  return used;
}

std::size_t SoxrResampler::Flush(float* out, std::size_t outFrames) {
  size_t made = 0;
  // Null input tells libsoxr the input has ended. An error also returns 0, which ends a caller's
  // drain loop.
  if (soxr_process(FSoxr, nullptr, 0, nullptr, out, outFrames, &made))
    return 0;
  return made;
}

void SoxrResampler::Reset() {
  soxr_clear(FSoxr);
  FFull = false; // nothing held any more
}
