// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 decoding straight through libmpg123. libsndfile's MP3 path would let
// libmpg123 print notes on standard error for damaged input; here the quiet
// flag is ours to set.
#include "Mpg123Decoder.h"

#include "ByteSource.h"
#include "FileKind.h"
#include "Id3Tags.h"

#include <mpg123.h>
#include <mutex>
#include <sys/types.h>

namespace {

ssize_t ReadBytes(void* user, void* buffer, size_t size) {
  return static_cast<ssize_t>(static_cast<ByteSource*>(user)->Read(buffer, size));
}

off_t SeekBytes(void* user, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<ByteSource*>(user)->Seek(offset, whence));
}

constexpr int kMaxIdleCalls = 1000;
constexpr long kSeekPrimingFrames = 8;

std::string Reason(const char* what) {
  return std::string("bad MP3 file: ") + what;
}

} // namespace

std::unique_ptr<Mpg123Decoder> Mpg123Decoder::Open(ByteSource& bytes, std::string& error) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });

  int status = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &status);
  if (!handle) {
    error = Reason(mpg123_plain_strerror(status));
    return nullptr;
  }
  std::unique_ptr<Mpg123Decoder> decoder(new Mpg123Decoder);
  decoder->FHandle = handle;
  decoder->FTags = ReadId3Tags(bytes);

  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0);
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  // A seek decodes this many frames before the one it lands in, unheard: a
  // frame may take its data from the frames before it (up to 511 bytes back,
  // several frames at the low rates of a VBR file's quiet parts).
  mpg123_param(handle, MPG123_PREFRAMES, kSeekPrimingFrames, 0);
  // Float output at the stream's own rate and channel count, whatever they are.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

  if (mpg123_replace_reader_handle(handle, ReadBytes, SeekBytes, nullptr) != MPG123_OK ||
      mpg123_open_handle(handle, &bytes) != MPG123_OK) {
    error = Reason(mpg123_strerror(handle));
    return nullptr;
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
    error = NotPlayable();
    return nullptr;
  }
  if (rate <= 0 || channels <= 0 || encoding != MPG123_ENC_FLOAT_32) {
    error = Reason("unsupported format");
    return nullptr;
  }
  decoder->FRate = static_cast<int>(rate);
  decoder->FChannels = channels;
  // From the Xing/LAME header where there is one (exact then, gapless),
  // else estimated from the size; made exact by the first seek's scan.
  const off_t length = mpg123_length(handle);
  decoder->FLength = length >= 0 ? static_cast<std::int64_t>(length) : -1;
  return decoder;
}

Mpg123Decoder::~Mpg123Decoder() {
  if (FHandle) {
    mpg123_close(FHandle);
    mpg123_delete(FHandle);
  }
}

bool Mpg123Decoder::Seek(std::int64_t frame) {
  if (!FScanned) {
    FScanned = true;
    if (mpg123_scan(FHandle) == MPG123_OK) {
      const off_t length = mpg123_length(FHandle);
      FLength = length >= 0 ? static_cast<std::int64_t>(length) : FLength;
    }
  }
  // The offsets are gapless ones: sample 0 is the first after the encoder's
  // delay, as Read gives them. A change of format met before is no longer
  // ahead; one at the new place comes as a new format from libmpg123.
  FNextRate = 0;
  FEnded = frame < 0 || (FLength >= 0 && frame > FLength) ||
           mpg123_seek(FHandle, static_cast<off_t>(frame), SEEK_SET) < 0;
  return !FEnded;
}

std::size_t Mpg123Decoder::Read(float* out, std::size_t frames) {
  if (FNextRate > 0) {
    // The change itself, after the frames before it were read.
    FRate = FNextRate;
    FChannels = FNextChannels;
    FNextRate = 0;
    return 0;
  }
  const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(FChannels);
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  std::size_t filled = 0; // bytes
  int idleCalls = 0;      // calls in a row that gave nothing
  while (!FEnded && filled < frames * frameBytes) {
    size_t done = 0;
    const int status = mpg123_read(FHandle, bytes + filled, frames * frameBytes - filled, &done);
    filled += done;
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      // A stream that changes rate or channel count midway goes on in the
      // new format: this read ends before it (Decoder.h).
      if (mpg123_getformat(FHandle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
          channels <= 0 || encoding != MPG123_ENC_FLOAT_32) {
        FEnded = true;
      } else if (rate != FRate || channels != FChannels) {
        FNextRate = static_cast<int>(rate);
        FNextChannels = channels;
        if (filled == 0)
          return Read(out, frames);
        break;
      }
    } else if (status != MPG123_OK) {
      // MPG123_DONE at the end; anything else is a read or decode error.
      FEnded = true;
    } else if (done == 0 && ++idleCalls > kMaxIdleCalls) {
      FEnded = true; // never spin on input that yields no samples
    } else if (done > 0) {
      idleCalls = 0;
    }
  }
  return filled / frameBytes;
}
