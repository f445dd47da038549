// SPDX-License-Identifier: GPL-3.0-or-later
// WAV files of every encoding libsndfile reads, from a ByteSource.
#pragma once

#include "Decoder.h"

#include <memory>
#include <string>

class ByteSource;
struct sf_private_tag;

class SndfileDecoder final : public Decoder {
public:
  // True when the first bytes are those of a RIFF/RIFX/RF64 WAVE file.
  [[nodiscard]] static bool Recognises(const unsigned char* head, std::size_t size);
  // True when the WAV file's audio is MPEG (format tags 0x50, 0x55): that is
  // decoded as MP3, where damaged data cannot make the decoder print. The
  // position of bytes is left at the start.
  [[nodiscard]] static bool HoldsMpeg(ByteSource& bytes);
  // bytes must outlive the decoder. On failure returns null and sets error.
  [[nodiscard]] static std::unique_ptr<SndfileDecoder> Open(ByteSource& bytes, std::string& error);
  ~SndfileDecoder() override;

  [[nodiscard]] std::size_t Read(float* out, std::size_t frames) override;
  int Rate() const override { return FRate; }
  int Channels() const override { return FChannels; }

private:
  SndfileDecoder() = default;

  sf_private_tag* FFile = nullptr;
  int FRate = 0;
  int FChannels = 0;
};
