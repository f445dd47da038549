// SPDX-License-Identifier: GPL-3.0-or-later
// One encoded format turned into float frames at the file's own rate and
// channel count. FrameSource picks the decoder by the file's content.
#pragma once

#include "FileTags.h"

#include <cstddef>
#include <cstdint>

class Decoder {
public:
  virtual ~Decoder() = default;
  // Writes up to frames frames (Channels() interleaved floats each) and
  // returns how many; 0 at the end or after a read error. Values are as the
  // file holds them: floats may be out of range or not finite.
  [[nodiscard]] virtual std::size_t Read(float* out, std::size_t frames) = 0;
  // Goes to frame (at Rate(), from the file's first frame heard) so the next
  // Read starts there. False when the file cannot go there (past its end,
  // or not seekable); Read then gives nothing.
  [[nodiscard]] virtual bool Seek(std::int64_t frame) = 0;
  // Frames in the file at Rate(); -1 when not known.
  virtual std::int64_t Length() const = 0;
  // The title, artist and album the file's tags give, as read at open.
  virtual FileTags Tags() const { return {}; }
  virtual int Rate() const = 0;     // Hz, > 0
  virtual int Channels() const = 0; // >= 1
};
