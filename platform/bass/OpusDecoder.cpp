// SPDX-License-Identifier: GPL-3.0-or-later
// Opus decoding through libopusfile. libsndfile's Opus path plays a chained
// file's first link only and stops where the last granule position says,
// true or not.
#include "OpusDecoder.h"

#include "ByteSource.h"
#include "CommentTags.h"
#include "OggChannels.h"

#include <opusfile.h>

#include <climits>
#include <cstdio>

namespace {

constexpr int kRate = 48000;            // Hz: Opus decodes at 48 kHz
constexpr int kChunkSamples = 5760 * 8; // 120 ms, the longest packet, of 8 channels
constexpr int kMaxHolesInARow = 1000;   // damaged stretches with no sound between them

const ByteView& InputOf(void* user) {
  return *static_cast<const ByteView*>(user);
}

int ReadBytes(void* user, unsigned char* buffer, int size) {
  const std::int64_t n = InputOf(user).Read(buffer, static_cast<std::size_t>(size));
  return n < 0 ? -1 : static_cast<int>(n);
}

int SeekBytes(void* user, opus_int64 offset, int whence) {
  return InputOf(user).Seek(offset, whence) < 0 ? -1 : 0;
}

opus_int64 TellBytes(void* user) {
  return InputOf(user).Tell();
}

} // namespace

std::unique_ptr<OpusDecoder> OpusDecoder::Open(ByteSource& bytes, FileLayout layout,
                                               std::string& error) {
  const std::string bad = "bad Opus file: ";
  std::unique_ptr<OpusDecoder> decoder(new OpusDecoder);
  decoder->FInput = {&bytes, layout.Start};
  if (bytes.Seek(layout.Start, SEEK_SET) != layout.Start) {
    error = bad + "cannot read";
    return nullptr;
  }
  const OpusFileCallbacks io = {ReadBytes, SeekBytes, TellBytes, nullptr};
  int status = 0;
  decoder->FFile = op_open_callbacks(&decoder->FInput, &io, nullptr, 0, &status);
  if (!decoder->FFile) {
    error = bad + (status == OP_ENOTFORMAT ? "no Opus stream" : "damaged header");
    return nullptr;
  }
  if (const OpusTags* comments = op_tags(decoder->FFile, 0))
    decoder->FTags =
        CommentTags(comments->comments, comments->user_comments, comments->comment_lengths);
  if (!decoder->Begin()) {
    error = bad + "no sound in it";
    return nullptr;
  }
  return decoder;
}

OpusDecoder::~OpusDecoder() {
  if (FFile)
    op_free(FFile);
}

bool OpusDecoder::NextChunk(Chunk& chunk) {
  chunk.Samples.resize(kChunkSamples);
  for (int holes = 0; holes < kMaxHolesInARow; ++holes) {
    int link = 0;
    const int n = op_read_float(FFile, chunk.Samples.data(), kChunkSamples, &link);
    if (n == OP_HOLE) {
      NoteDamage(); // pages lost or damaged: libopusfile goes on after them
      continue;
    }
    const OpusHead* head = n > 0 ? op_head(FFile, link) : nullptr;
    if (!head || head->channel_count <= 0)
      break; // the end, or an error that ends the stream
    chunk.Rate = kRate;
    chunk.Channels = head->channel_count;
    chunk.Samples.resize(static_cast<std::size_t>(n) *
                         static_cast<std::size_t>(head->channel_count));
    FrontRightSecond(chunk.Samples.data(), static_cast<std::size_t>(n), head->channel_count);
    return true;
  }
  chunk.Samples.clear();
  return false;
}

bool OpusDecoder::Seek(std::int64_t frame) {
  Drop();
  if (frame < 0 || op_pcm_seek(FFile, frame) != 0)
    return false;
  Land();
  return true;
}

std::int64_t OpusDecoder::Length() const {
  const ogg_int64_t frames = op_pcm_total(FFile, -1);
  return frames < 0 ? -1 : frames;
}
