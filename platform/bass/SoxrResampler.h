// SPDX-License-Identifier: GPL-3.0-or-later
// Streaming sample-rate conversion of interleaved float frames through
// libsoxr at high quality, at any pair of rates (1 Hz up to the output's).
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
  // must be offered again. Input is taken only as fast as its output is
  // drained: libsoxr would take all it is given, and the positions it keeps
  // over what it holds overflow (a crash, or output cut short) once that
  // input stands for more than 2^32 output frames, as a few seconds at 1 Hz
  // do when played at 44.1 kHz.
  [[nodiscard]] std::size_t Process(const float* in, std::size_t inFrames, float* out,
                                    std::size_t outFrames, std::size_t& produced);
  // After the last input: writes what is still held back, returns how many
  // frames; 0 once all is out.
  [[nodiscard]] std::size_t Flush(float* out, std::size_t outFrames);
  // Forgets all input, as if new: for input that jumps (a seek).
  void Reset();

private:
  SoxrResampler() = default;

  // Output frames the input held inside libsoxr may stand for, at most.
  static constexpr double kMaxHeldOutput = 1 << 20;

  soxr* FSoxr = nullptr;
  double FRatio = 1.0; // output frames per input frame
  bool FFull = false;  // the last call filled its output: libsoxr may hold more
};
