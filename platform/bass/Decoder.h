// SPDX-License-Identifier: GPL-3.0-or-later
// One encoded format turned into float frames at the file's own rate and
// channel count. FrameSource picks the decoder by the file's content.
// The rate and channel count may change midway (the next link of a chained
// Ogg stream, an MP3 whose frames change): a read never mixes two formats.
// It stops before the change, and the change itself is a read of nothing
// after which Rate() and Channels() give the new format.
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
  // 0 with Rate() and Channels() unchanged is the end.
  [[nodiscard]] virtual std::size_t Read(float* out, std::size_t frames) = 0;
  // Goes to frame (at Rate(), from the file's first frame heard) so the next
  // Read starts there. False when the file cannot go there (past its end,
  // or not seekable); Read then gives nothing. The frames there may be of
  // another format (another link of a chain): Rate() and Channels() give it
  // after the seek, or a read of nothing does, as for a change midway.
  [[nodiscard]] virtual bool Seek(std::int64_t frame) = 0;
  // Frames in the file at Rate(); -1 when not known.
  virtual std::int64_t Length() const = 0;
  // The title, artist and album the file's tags give, as read at open.
  virtual FileTags Tags() const { return {}; }
  // Whether damaged frames have been skipped so far, the time they held
  // given as silence.
  virtual bool SkippedDamage() const { return false; }
  virtual int Rate() const = 0;     // Hz, > 0
  virtual int Channels() const = 0; // >= 1
};
