// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Opus through libopusfile, from a ByteSource, at Opus's own 48 kHz:
// every link of a chained stream (files joined end to end), each with its
// own channel count; a stretch of damaged pages is skipped. The sound is all
// the packets hold, whatever the last page's granule position claims.
#pragma once

#include "ByteView.h"
#include "FileChunks.h"
#include "FileKind.h"

#include <cstdint>
#include <memory>
#include <string>

class ByteSource;
struct OggOpusFile;

class OpusDecoder final : public FileChunks {
public:
  // layout is what TellLayout found: the Ogg stream starts at layout.Start.
  // bytes must outlive the decoder. On failure returns null and sets error.
  [[nodiscard]] static std::unique_ptr<OpusDecoder> Open(ByteSource& bytes, FileLayout layout,
                                                         std::string& error);
  ~OpusDecoder() override;

  // Goes to frame (48 kHz, over all links) so that the next read starts
  // there; false when the file cannot go there.
  [[nodiscard]] bool Seek(std::int64_t frame) override;
  // Frames of all links, as their granule positions say; -1 when unknown.
  std::int64_t Length() const override;
  // From the first link's comments.
  FileTags Tags() const override { return FTags; }

private:
  OpusDecoder() = default;
  [[nodiscard]] bool NextChunk(Chunk& chunk) override;

  ByteView FInput; // the stream from its own start
  OggOpusFile* FFile = nullptr;
  FileTags FTags;
};
