// SPDX-License-Identifier: GPL-3.0-or-later
// Native FLAC through libFLAC, from a ByteSource. Each frame's own rate and
// channel count are believed over the stream info's, which is not read for
// the sound at all (nor its count of samples); a damaged frame is skipped,
// the decoder finds the next one, and the time lost is given as silence.
#pragma once

#include "ByteView.h"
#include "FileChunks.h"
#include "FileKind.h"

#include <cstdint>
#include <memory>
#include <string>

class ByteSource;

class FlacDecoder final : public FileChunks {
public:
  // layout is what TellLayout found: the FLAC file starts at layout.Start.
  // bytes must outlive the decoder. On failure returns null and sets error.
  [[nodiscard]] static std::unique_ptr<FlacDecoder> Open(ByteSource& bytes, FileLayout layout,
                                                         std::string& error);
  ~FlacDecoder() override;

  // Goes to frame (at the rate of the frames there) so that the next read
  // starts there; false when the file cannot go there.
  [[nodiscard]] bool Seek(std::int64_t frame) override;
  // Frames the stream info claims; -1 when it does not say.
  std::int64_t Length() const override { return FLength; }
  // From the VORBIS_COMMENT block.
  FileTags Tags() const override { return FTags; }

private:
  struct Callbacks; // libFLAC's, in the .cpp
  friend struct Callbacks;

  FlacDecoder() = default;
  [[nodiscard]] bool NextChunk(Chunk& chunk) override;

  ByteView FInput;           // the file from its own start
  void* FDecoder = nullptr;  // libFLAC's FLAC__StreamDecoder, a type it leaves unnamed
  Chunk* FInto = nullptr;    // where the frames being decoded go
  Chunk FSpill;              // frames of another format, for the next read
  std::int64_t FLength = -1; // frames
  FileTags FTags;
  bool FErrorSinceFrame = false; // libFLAC reported damage since the last good frame
};
