// SPDX-License-Identifier: GPL-3.0-or-later
// Telling a file's kind from its magic numbers.
#include "FileKind.h"

#include "ByteSource.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::int64_t kFormatSearchBytes = 64 * 1024; // a WAV's format chunk comes near the start
constexpr int kMaxId3Tags = 8;                         // tags in a row before the audio

bool ReadAt(ByteSource& bytes, std::int64_t at, unsigned char* out, std::size_t size) {
  return bytes.Seek(at, SEEK_SET) == at && bytes.Read(out, size) == static_cast<std::int64_t>(size);
}

// The bytes an ID3v2 tag at head takes, or 0 when head is none. Its size is
// syncsafe: 7 bits a byte, high byte first; a footer adds 10 bytes.
std::int64_t Id3TagBytes(const unsigned char* head) {
  if (std::memcmp(head, "ID3", 3) != 0 || head[3] == 0xFF || head[4] == 0xFF)
    return 0;
  std::int64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (head[i] & 0x80)
      return 0;
    size = (size << 7) | head[i];
  }
  const bool footer = (head[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

// True when the WAV file at start holds MPEG audio (format tags 0x50, 0x55).
bool WavHoldsMpeg(ByteSource& bytes, std::int64_t start, bool bigEndian) {
  auto value = [bigEndian](const unsigned char* p, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
      v |= static_cast<std::uint32_t>(p[bigEndian ? size - 1 - i : i]) << (8 * i);
    return v;
  };
  for (std::int64_t at = start + 12; at < start + kFormatSearchBytes;) {
    unsigned char chunk[10];
    if (!ReadAt(bytes, at, chunk, sizeof chunk))
      return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      const std::uint32_t tag = value(chunk + 8, 2);
      return tag == 0x50 || tag == 0x55;
    }
    const std::uint32_t size = value(chunk + 4, 4);
    at += 8 + static_cast<std::int64_t>(size) + (size & 1);
  }
  return false;
}

FileKind KindAt(ByteSource& bytes, std::int64_t start, const unsigned char* head) {
  if (std::memcmp(head + 8, "WAVE", 4) == 0) {
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0;
    const bool rifx = std::memcmp(head, "RIFX", 4) == 0;
    if ((riff || rifx) && !WavHoldsMpeg(bytes, start, rifx))
      return FileKind::Wav;
    return FileKind::Mpeg;
  }
  if (std::memcmp(head, "FORM", 4) == 0 &&
      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
    return FileKind::Aiff;
  if (std::memcmp(head, "fLaC", 4) == 0)
    return FileKind::Flac;
  if (std::memcmp(head, "OggS", 4) == 0)
    return FileKind::Ogg;
  return FileKind::Mpeg;
}

} // namespace

FileLayout TellLayout(ByteSource& bytes) {
  FileLayout layout;
  std::int64_t start = 0;
  for (int tags = 0; tags <= kMaxId3Tags; ++tags) {
    // A file shorter than its magic numbers is told by what it has.
    unsigned char head[12] = {};
    if (bytes.Seek(start, SEEK_SET) != start || bytes.Read(head, sizeof head) < 4)
      break;
    const std::int64_t tag = Id3TagBytes(head);
    if (tag == 0) {
      layout = {KindAt(bytes, start, head), start};
      break;
    }
    start += tag;
  }
  static_cast<void>(bytes.Seek(0, SEEK_SET)); // back to the start: cannot fail
  return layout;
}

OggCodec TellOggCodec(ByteSource& bytes, FileLayout layout) {
  // A page: 27 bytes of header, the segment table, then the first packet.
  unsigned char head[27] = {};
  unsigned char packet[8] = {};
  OggCodec codec = OggCodec::Other;
  if (ReadAt(bytes, layout.Start, head, sizeof head) &&
      ReadAt(bytes, layout.Start + 27 + head[26], packet, sizeof packet)) {
    if (std::memcmp(packet, "\x01vorbis", 7) == 0)
      codec = OggCodec::Vorbis;
    else if (std::memcmp(packet, "OpusHead", 8) == 0)
      codec = OggCodec::Opus;
  }
  static_cast<void>(bytes.Seek(0, SEEK_SET)); // back to the start: cannot fail
  return codec;
}

const char* KindName(FileKind kind) {
  switch (kind) {
  case FileKind::Wav:
    return "WAV";
  case FileKind::Aiff:
    return "AIFF";
  case FileKind::Flac:
    return "FLAC";
  case FileKind::Ogg:
    return "Ogg";
  case FileKind::Mpeg:
    break;
  }
  return "MP3";
}

std::string NotPlayable() {
  return std::string("not an ") + kPlayableFormats + " file";
}
