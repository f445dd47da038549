// SPDX-License-Identifier: GPL-3.0-or-later
// Vorbis decoding through libvorbisfile. libsndfile's Vorbis path plays a
// chained file's first link only and stops where the last granule position
// says, true or not.
#include "VorbisDecoder.h"

#include "ByteSource.h"
#include "CommentTags.h"
#include "OggChannels.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace {

constexpr int kChunkFrames = 4096;    // frames asked of libvorbisfile at a time
constexpr int kMaxHolesInARow = 1000; // damaged stretches with no sound between them

const ByteView& InputOf(void* user) {
  return *static_cast<const ByteView*>(user);
}

size_t ReadBytes(void* buffer, size_t size, size_t count, void* user) {
  const std::int64_t n = InputOf(user).Read(buffer, size * count);
  return n <= 0 || size == 0 ? 0 : static_cast<size_t>(n) / size;
}

int SeekBytes(void* user, ogg_int64_t offset, int whence) {
  return InputOf(user).Seek(offset, whence) < 0 ? -1 : 0;
}

long TellBytes(void* user) {
  return static_cast<long>(InputOf(user).Tell());
}

} // namespace

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(ByteSource& bytes, FileLayout layout,
                                                   std::string& error) {
  const std::string bad = "bad Ogg Vorbis file: ";
  std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder);
  decoder->FInput = {&bytes, layout.Start};
  decoder->FFile = std::make_unique<OggVorbis_File>();
  if (bytes.Seek(layout.Start, SEEK_SET) != layout.Start) {
    error = bad + "cannot read";
    return nullptr;
  }
  const ov_callbacks io = {ReadBytes, SeekBytes, nullptr, TellBytes};
  const int status = ov_open_callbacks(&decoder->FInput, decoder->FFile.get(), nullptr, 0, io);
  if (status != 0) {
    error = bad + (status == OV_ENOTVORBIS ? "no Vorbis stream"
                   : status == OV_EVERSION ? "unknown Vorbis version"
                                           : "damaged header");
    return nullptr;
  }
  decoder->FOpen = true;
  if (const vorbis_comment* comments = ov_comment(decoder->FFile.get(), 0))
    decoder->FTags =
        CommentTags(comments->comments, comments->user_comments, comments->comment_lengths);
  // libvorbisfile leaves a chain whose first link has a single page of sound
  // placed at the second link's start; from the first byte it reads all.
  if (ov_seekable(decoder->FFile.get()) && ov_raw_seek(decoder->FFile.get(), 0) != 0) {
    error = bad + "cannot read";
    return nullptr;
  }
  if (!decoder->Begin()) {
    error = bad + "no sound in it";
    return nullptr;
  }
  return decoder;
}

VorbisDecoder::~VorbisDecoder() {
  if (FOpen)
    ov_clear(FFile.get());
}

bool VorbisDecoder::NextChunk(Chunk& chunk) {
  chunk.Samples.clear();
  for (int holes = 0; holes < kMaxHolesInARow; ++holes) {
    float** pcm = nullptr;
    int link = 0;
    const long n = ov_read_float(FFile.get(), &pcm, kChunkFrames, &link);
    if (n == OV_HOLE) {
      NoteDamage(); // pages lost or damaged: libvorbisfile goes on after them
      continue;
    }
    if (n <= 0)
      return false; // the end, or an error that ends the stream
    const vorbis_info* info = ov_info(FFile.get(), link);
    if (!info || info->channels <= 0)
      return false;
    chunk.Rate = static_cast<int>(info->rate);
    chunk.Channels = info->channels;
    Interleave(pcm, static_cast<std::size_t>(n), info->channels, chunk.Samples);
    return true;
  }
  return false;
}

bool VorbisDecoder::Seek(std::int64_t frame) {
  Drop();
  if (frame < 0 || ov_pcm_seek(FFile.get(), frame) != 0)
    return false;
  Land();
  return true;
}

std::int64_t VorbisDecoder::Length() const {
  const ogg_int64_t frames = ov_pcm_total(FFile.get(), -1);
  return frames < 0 ? -1 : frames;
}
