// SPDX-License-Identifier: GPL-3.0-or-later
// WAV, AIFF, FLAC and Ogg decoding through libsndfile's virtual I/O, so files
// and memory share one path.
#include "SndfileDecoder.h"

#include "ByteSource.h"
#include "ByteView.h"
#include "OggChannels.h"

#include <sndfile.h>

namespace {

// libsndfile's virtual I/O over a ByteView.
// (libsndfile skips some tags itself, but then loses as many bytes at the end.)
const ByteView& ViewOf(void* user) {
  return *static_cast<const ByteView*>(user);
}

sf_count_t Length(void* user) {
  return ViewOf(user).Size();
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  return ViewOf(user).Seek(offset, whence);
}

sf_count_t ReadBytes(void* buffer, sf_count_t count, void* user) {
  if (count <= 0)
    return 0;
  const auto n = ViewOf(user).Read(buffer, static_cast<std::size_t>(count));
  return n < 0 ? 0 : n;
}

sf_count_t Tell(void* user) {
  return ViewOf(user).Tell();
}

SF_VIRTUAL_IO kIo = {Length, Seek, ReadBytes, nullptr, Tell};

// The major formats libsndfile may report for a file of each kind.
bool IsOfKind(int major, FileKind kind) {
  switch (kind) {
  case FileKind::Wav:
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
  case FileKind::Aiff:
    return major == SF_FORMAT_AIFF;
  case FileKind::Flac:
    return major == SF_FORMAT_FLAC;
  case FileKind::Ogg:
    return major == SF_FORMAT_OGG;
  case FileKind::Mpeg:
    break;
  }
  return false;
}

} // namespace

std::unique_ptr<SndfileDecoder> SndfileDecoder::Open(ByteSource& bytes, FileLayout layout,
                                                     std::string& error) {
  const FileKind kind = layout.Kind;
  const std::string bad = std::string("bad ") + KindName(kind) + " file: ";
  std::unique_ptr<SndfileDecoder> decoder(new SndfileDecoder);
  decoder->FView = {&bytes, layout.Start};
  if (bytes.Seek(layout.Start, SEEK_SET) != layout.Start) {
    error = bad + "cannot read";
    return nullptr;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&kIo, SFM_READ, &info, &decoder->FView);
  if (!file) {
    error = bad + sf_strerror(nullptr);
    return nullptr;
  }
  decoder->FFile = file;
  if (!IsOfKind(info.format & SF_FORMAT_TYPEMASK, kind)) {
    error = NotPlayable();
    return nullptr;
  }
  if (info.samplerate <= 0 || info.channels <= 0) {
    error = bad + "no sample rate or channels";
    return nullptr;
  }
  decoder->FRate = info.samplerate;
  decoder->FChannels = info.channels;
  decoder->FLength = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
  decoder->FOggOrder = kind == FileKind::Ogg;
  // RIFF INFO, AIFF's text chunks, Vorbis comments of the other Ogg codecs.
  const auto text = [file](int which) {
    const char* value = sf_get_string(file, which);
    return value ? std::string(value) : std::string();
  };
  decoder->FTags = {text(SF_STR_TITLE), text(SF_STR_ARTIST), text(SF_STR_ALBUM)};
  return decoder;
}

SndfileDecoder::~SndfileDecoder() {
  if (FFile)
    sf_close(FFile);
}

bool SndfileDecoder::Seek(std::int64_t frame) {
  FEnded = frame < 0 || (FLength >= 0 && frame > FLength) || sf_seek(FFile, frame, SEEK_SET) < 0;
  return !FEnded;
}

std::size_t SndfileDecoder::Read(float* out, std::size_t frames) {
  if (FEnded)
    return 0;
  const sf_count_t n = sf_readf_float(FFile, out, static_cast<sf_count_t>(frames));
  if (n <= 0)
    return 0;
  const auto got = static_cast<std::size_t>(n);
  if (FOggOrder)
    FrontRightSecond(out, got, FChannels);
  return got;
}
