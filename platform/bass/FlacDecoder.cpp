// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC decoding straight through libFLAC's stream decoder. libsndfile's FLAC
// path takes the stream info's channel count and length as the truth and
// stops at the first damaged frame; libFLAC itself resyncs and goes on.
#include "FlacDecoder.h"

#include "ByteSource.h"
#include "CommentTags.h"

#include <FLAC/stream_decoder.h>
#include <cstdio>
#include <utility>

namespace {

FLAC__StreamDecoder* Handle(void* decoder) {
  return static_cast<FLAC__StreamDecoder*>(decoder);
}

} // namespace

struct FlacDecoder::Callbacks {
  static FlacDecoder& Self(void* user) { return *static_cast<FlacDecoder*>(user); }

  static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                            size_t* bytes, void* user) {
    if (*bytes == 0)
      return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    const std::int64_t n = Self(user).FInput.Read(buffer, *bytes);
    if (n < 0) {
      *bytes = 0;
      return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = static_cast<size_t>(n);
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                  : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  static FLAC__StreamDecoderSeekStatus Seek(const FLAC__StreamDecoder*, FLAC__uint64 at,
                                            void* user) {
    const auto to = static_cast<std::int64_t>(at);
    return Self(user).FInput.Seek(to, SEEK_SET) == to ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                      : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  static FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* at,
                                            void* user) {
    *at = static_cast<FLAC__uint64>(Self(user).FInput.Tell());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* size,
                                                void* user) {
    *size = static_cast<FLAC__uint64>(Self(user).FInput.Size());
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  static FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* user) {
    const ByteView& input = Self(user).FInput;
    return input.Tell() >= input.Size();
  }
  static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* user) {
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO && block->data.stream_info.total_samples)
      Self(user).FLength = static_cast<std::int64_t>(block->data.stream_info.total_samples);
    if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      const FLAC__StreamMetadata_VorbisComment& comments = block->data.vorbis_comment;
      Self(user).FTags = CommentTags(static_cast<int>(comments.num_comments), [&](int i) {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
        return std::string_view(reinterpret_cast<const char*>(entry.entry), entry.length);
      });
    }
  }
  // Said only once a good frame follows: a file cut short ends in a frame
  // cut short, which is its end and no damage skipped.
  static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* user) {
    Self(user).FErrorSinceFrame = true;
  }
  static FLAC__StreamDecoderWriteStatus Frame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const pcm[], void* user);
};

// One frame onto the chunk being read. libFLAC gives a frame it could not
// decode (its checksum wrong, its header lost) as silence of its length, so
// the time stays; a call that meets damage goes on to the next good frame and
// may write several: one of another format than those before it is kept for
// the next read. Samples scale as libsndfile scales them: exactly, by
// 2^(1 - bits).
FLAC__StreamDecoderWriteStatus FlacDecoder::Callbacks::Frame(const FLAC__StreamDecoder*,
                                                             const FLAC__Frame* frame,
                                                             const FLAC__int32* const pcm[],
                                                             void* user) {
  FlacDecoder& self = Self(user);
  const FLAC__FrameHeader& header = frame->header;
  const auto rate = static_cast<int>(header.sample_rate);
  const auto channels = static_cast<std::size_t>(header.channels);
  auto fits = [&](const Chunk& c) {
    return c.Samples.empty() || (c.Rate == rate && c.Channels == static_cast<int>(channels));
  };
  Chunk& chunk = fits(*self.FInto) ? *self.FInto : self.FSpill;
  if (!fits(chunk)) {
    self.NoteDamage(); // a third format in one call: no file holds that
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  const std::size_t blockSize = header.blocksize;
  chunk.Rate = rate;
  chunk.Channels = static_cast<int>(channels);
  if (self.FErrorSinceFrame)
    self.NoteDamage();
  self.FErrorSinceFrame = false;
  if (header.bits_per_sample < 1 || header.bits_per_sample > 32)
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  const float scale = 1.0f / static_cast<float>(1ull << (header.bits_per_sample - 1));
  const std::size_t at = chunk.Samples.size();
  chunk.Samples.resize(at + blockSize * channels);
  float* out = chunk.Samples.data() + at;
  for (std::size_t i = 0; i < blockSize; ++i)
    for (std::size_t c = 0; c < channels; ++c)
      *out++ = static_cast<float>(pcm[c][i]) * scale;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

std::unique_ptr<FlacDecoder> FlacDecoder::Open(ByteSource& bytes, FileLayout layout,
                                               std::string& error) {
  const std::string bad = "bad FLAC file: ";
  std::unique_ptr<FlacDecoder> decoder(new FlacDecoder);
  decoder->FInput = {&bytes, layout.Start};
  decoder->FDecoder = FLAC__stream_decoder_new();
  if (!decoder->FDecoder || bytes.Seek(layout.Start, SEEK_SET) != layout.Start) {
    error = bad + "cannot read";
    return nullptr;
  }
  FLAC__stream_decoder_set_metadata_respond(Handle(decoder->FDecoder),
                                            FLAC__METADATA_TYPE_VORBIS_COMMENT);
  if (FLAC__stream_decoder_init_stream(Handle(decoder->FDecoder), Callbacks::Read, Callbacks::Seek,
                                       Callbacks::Tell, Callbacks::Length, Callbacks::AtEnd,
                                       Callbacks::Frame, Callbacks::Metadata, Callbacks::Error,
                                       decoder.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    error = bad + "cannot start the decoder";
    return nullptr;
  }
  if (!FLAC__stream_decoder_process_until_end_of_metadata(Handle(decoder->FDecoder))) {
    error = bad + "cannot read its header";
    return nullptr;
  }
  if (!decoder->Begin()) {
    error = bad + "no sound in it";
    return nullptr;
  }
  return decoder;
}

FlacDecoder::~FlacDecoder() {
  if (FDecoder)
    FLAC__stream_decoder_delete(Handle(FDecoder));
}

bool FlacDecoder::NextChunk(Chunk& chunk) {
  FInto = &chunk;
  chunk.Samples.clear();
  if (!FSpill.Samples.empty()) {
    std::swap(chunk, FSpill);
    return true;
  }
  // One frame a call, or the end; a call that meets only damage writes nothing.
  while (chunk.Samples.empty()) {
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(Handle(FDecoder));
    if (state >= FLAC__STREAM_DECODER_END_OF_STREAM)
      return false;
    if (!FLAC__stream_decoder_process_single(Handle(FDecoder)))
      return false;
  }
  return true;
}

bool FlacDecoder::Seek(std::int64_t frame) {
  Drop();
  FSpill.Samples.clear();
  if (frame < 0)
    return false;
  if (!FLAC__stream_decoder_seek_absolute(Handle(FDecoder), static_cast<FLAC__uint64>(frame))) {
    FLAC__stream_decoder_flush(Handle(FDecoder));
    return false;
  }
  FErrorSinceFrame = false;
  Land();
  return true;
}
