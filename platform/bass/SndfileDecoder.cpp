// SPDX-License-Identifier: GPL-3.0-or-later
// WAV decoding through libsndfile's virtual I/O, so files and memory share
// one path.
#include "SndfileDecoder.h"

#include "ByteSource.h"

#include <cstdint>
#include <cstring>
#include <sndfile.h>

namespace {

sf_count_t Length(void* user) {
  return static_cast<ByteSource*>(user)->Size();
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  return static_cast<ByteSource*>(user)->Seek(offset, whence);
}

sf_count_t ReadBytes(void* buffer, sf_count_t count, void* user) {
  if (count <= 0)
    return 0;
  const auto n = static_cast<ByteSource*>(user)->Read(buffer, static_cast<std::size_t>(count));
  return n < 0 ? 0 : n;
}

sf_count_t Tell(void* user) {
  return static_cast<ByteSource*>(user)->Tell();
}

SF_VIRTUAL_IO kIo = {Length, Seek, ReadBytes, nullptr, Tell};

} // namespace

bool SndfileDecoder::Recognises(const unsigned char* head, std::size_t size) {
  if (size < 12 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return false;
  return std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 ||
         std::memcmp(head, "RF64", 4) == 0;
}

bool SndfileDecoder::HoldsMpeg(ByteSource& bytes) {
  constexpr std::int64_t kSearchBytes = 64 * 1024; // the format chunk comes near the start
  unsigned char head[12];
  if (bytes.Seek(0, SEEK_SET) != 0 || bytes.Read(head, sizeof head) != sizeof head)
    return false;
  const bool bigEndian = std::memcmp(head, "RIFX", 4) == 0;
  auto value = [bigEndian](const unsigned char* p, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
      v |= static_cast<std::uint32_t>(p[bigEndian ? size - 1 - i : i]) << (8 * i);
    return v;
  };
  bool mpeg = false;
  for (std::int64_t at = 12; at < kSearchBytes;) {
    unsigned char chunk[10];
    if (bytes.Seek(at, SEEK_SET) != at || bytes.Read(chunk, sizeof chunk) != sizeof chunk)
      break;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      const std::uint32_t tag = value(chunk + 8, 2);
      mpeg = tag == 0x50 || tag == 0x55;
      break;
    }
    at += 8 + static_cast<std::int64_t>(value(chunk + 4, 4)) + (value(chunk + 4, 4) & 1);
  }
  static_cast<void>(bytes.Seek(0, SEEK_SET)); // back to the start: cannot fail
  return mpeg;
}

std::unique_ptr<SndfileDecoder> SndfileDecoder::Open(ByteSource& bytes, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&kIo, SFM_READ, &info, &bytes);
  if (!file) {
    error = std::string("bad WAV file: ") + sf_strerror(nullptr);
    return nullptr;
  }
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) {
    sf_close(file);
    error = "not a WAV or MP3 file";
    return nullptr;
  }
  if (info.samplerate <= 0 || info.channels <= 0) {
    sf_close(file);
    error = "bad WAV file: no sample rate or channels";
    return nullptr;
  }
  std::unique_ptr<SndfileDecoder> decoder(new SndfileDecoder);
  decoder->FFile = file;
  decoder->FRate = info.samplerate;
  decoder->FChannels = info.channels;
  return decoder;
}

SndfileDecoder::~SndfileDecoder() {
  sf_close(FFile);
}

std::size_t SndfileDecoder::Read(float* out, std::size_t frames) {
  const sf_count_t n = sf_readf_float(FFile, out, static_cast<sf_count_t>(frames));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}
