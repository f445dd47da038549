// SPDX-License-Identifier: GPL-3.0-or-later
// One encoded format turned into float frames at the file's own rate and
// channel count. FrameSource picks the decoder by the file's content.
#pragma once

#include <cstddef>

class Decoder {
public:
  virtual ~Decoder() = default;
  // Writes up to frames frames (Channels() interleaved floats each) and
  // returns how many; 0 at the end or after a read error. Values are as the
  // file holds them: floats may be out of range or not finite.
  [[nodiscard]] virtual std::size_t Read(float* out, std::size_t frames) = 0;
  virtual int Rate() const = 0;     // Hz, > 0
  virtual int Channels() const = 0; // >= 1
};
