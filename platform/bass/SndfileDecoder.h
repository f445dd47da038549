// SPDX-License-Identifier: GPL-3.0-or-later
// WAV and AIFF files, every encoding libsndfile reads in them, and Ogg
// streams of codecs other than Vorbis and Opus, from a ByteSource.
#pragma once

#include "ByteView.h"
#include "Decoder.h"
#include "FileKind.h"

#include <cstdint>
#include <memory>
#include <string>

class ByteSource;
struct sf_private_tag;

class SndfileDecoder final : public Decoder {
public:
  // layout is what TellLayout found (any kind but Mpeg); libsndfile sees
  // the file from layout.Start on, and one it reads as another kind is
  // refused. bytes must outlive the decoder. On failure returns null and sets
  // error.
  [[nodiscard]] static std::unique_ptr<SndfileDecoder> Open(ByteSource& bytes, FileLayout layout,
                                                            std::string& error);
  ~SndfileDecoder() override;

  [[nodiscard]] std::size_t Read(float* out, std::size_t frames) override;
  [[nodiscard]] bool Seek(std::int64_t frame) override;
  std::int64_t Length() const override { return FLength; }
  FileTags Tags() const override { return FTags; }
  int Rate() const override { return FRate; }
  int Channels() const override { return FChannels; }

private:
  SndfileDecoder() = default;

  ByteView FView; // the file from its own start, past any tags in front
  sf_private_tag* FFile = nullptr;
  int FRate = 0;
  int FChannels = 0;
  FileTags FTags;
  std::int64_t FLength = -1; // frames
  bool FEnded = false;       // a seek failed: nothing more to read
  bool FOggOrder = false;    // channels in Vorbis and Opus order
};
