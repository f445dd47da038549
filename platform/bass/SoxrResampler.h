// SPDX-License-Identifier: GPL-3.0-or-later
// Streaming sample-rate conversion of interleaved float frames through
// libsoxr at high quality.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct soxr;

class SoxrResampler {
public:
  // On failure returns null and sets error.
  [[nodiscard]] static std::unique_ptr<SoxrResampler> Create(int inputRate, int outputRate,
                                                             int channels, std::string& error);
  ~SoxrResampler();
  SoxrResampler(const SoxrResampler&) = delete;
  SoxrResampler& operator=(const SoxrResampler&) = delete;

  // Converts from in (inFrames frames) into out (room for outFrames);
  // returns the input frames consumed and sets produced. Input not consumed
  // must be offered again.
  [[nodiscard]] std::size_t Process(const float* in, std::size_t inFrames, float* out,
                                    std::size_t outFrames, std::size_t& produced);
  // After the last input: writes what is still held back, returns how many
  // frames; 0 once all is out.
  [[nodiscard]] std::size_t Flush(float* out, std::size_t outFrames);
  // Forgets all input, as if new: for input that jumps (a seek).
  void Reset();

private:
  SoxrResampler() = default;

  soxr* FSoxr = nullptr;
};
