// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG audio (MP3) through libmpg123, from a ByteSource: quiet, gapless,
// ID3v2 tags skipped unread however large their pictures; a stream whose
// rate or channel count changes midway plays through.
#pragma once

#include "Decoder.h"

#include <memory>
#include <string>

class ByteSource;
struct mpg123_handle_struct;

class Mpg123Decoder final : public Decoder {
public:
  // bytes must outlive the decoder. Fails (null, error set) unless an MPEG
  // audio frame is found near the start.
  [[nodiscard]] static std::unique_ptr<Mpg123Decoder> Open(ByteSource& bytes, std::string& error);
  ~Mpg123Decoder() override;

  [[nodiscard]] std::size_t Read(float* out, std::size_t frames) override;
  // The first seek scans the whole file once, so that every frame's place
  // is known (VBR too) and the seek lands on the sample asked for.
  [[nodiscard]] bool Seek(std::int64_t frame) override;
  std::int64_t Length() const override { return FLength; }
  FileTags Tags() const override { return FTags; }
  int Rate() const override { return FRate; }
  int Channels() const override { return FChannels; }

private:
  Mpg123Decoder() = default;

  mpg123_handle_struct* FHandle = nullptr;
  int FRate = 0;
  int FChannels = 0;
  FileTags FTags;
  std::int64_t FLength = -1; // frames, without the encoder's delay and padding
  int FNextRate = 0;         // Hz, > 0 when the next read is a change of format
  int FNextChannels = 0;
  bool FScanned = false; // the whole file has been indexed
  bool FEnded = false;   // the stream ended, or a seek failed
};
