// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis through libvorbisfile, from a ByteSource: every link of a
// chained stream (files joined end to end), each at its own rate and
// channel count; a stretch of damaged pages is skipped. The sound is all
// the packets hold, whatever the last page's granule position claims.
#pragma once

#include "ByteView.h"
#include "FileChunks.h"
#include "FileKind.h"

#include <cstdint>
#include <memory>
#include <string>

class ByteSource;
struct OggVorbis_File;

class VorbisDecoder final : public FileChunks {
public:
  // layout is what TellLayout found: the Ogg stream starts at layout.Start.
  // bytes must outlive the decoder. On failure returns null and sets error.
  [[nodiscard]] static std::unique_ptr<VorbisDecoder> Open(ByteSource& bytes, FileLayout layout,
                                                           std::string& error);
  ~VorbisDecoder() override;

  // Goes to frame, counted over all links at their own rates, so that the
  // next read starts there; false when the file cannot go there.
  [[nodiscard]] bool Seek(std::int64_t frame) override;
  // Frames of all links, as their granule positions say; -1 when unknown.
  std::int64_t Length() const override;
  // From the first link's comments.
  FileTags Tags() const override { return FTags; }

private:
  VorbisDecoder() = default;
  [[nodiscard]] bool NextChunk(Chunk& chunk) override;

  ByteView FInput; // the stream from its own start
  std::unique_ptr<OggVorbis_File> FFile;
  FileTags FTags;
  bool FOpen = false;
};
