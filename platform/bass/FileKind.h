// SPDX-License-Identifier: GPL-3.0-or-later
// Which decoder a file goes to, told by its first bytes, never by its name.
#pragma once

#include <cstdint>
#include <string>

class ByteSource;

enum class FileKind {
  Wav,  // RIFF/RIFX/RF64 WAVE, any encoding but MPEG
  Aiff, // AIFF and AIFF-C
  Flac, // native FLAC
  Ogg,  // an Ogg stream: Vorbis or Opus
  Mpeg, // everything else: the MP3 decoder finds its frames after junk, as players do
};

struct FileLayout {
  FileKind Kind = FileKind::Mpeg;
  std::int64_t Start = 0; // bytes of ID3v2 tags before the file proper
};

// Looks past ID3v2 tags in front (taggers put them on FLAC and WAV files too)
// and at a WAV file's format chunk: one holding MPEG audio is decoded as MP3,
// where damaged data cannot make the decoder print. Leaves the position of
// bytes at the start.
[[nodiscard]] FileLayout TellLayout(ByteSource& bytes);

// What the first packet of the Ogg stream at layout.Start holds.
enum class OggCodec { Vorbis, Opus, Other };
[[nodiscard]] OggCodec TellOggCodec(ByteSource& bytes, FileLayout layout);

// "WAV", "AIFF", "FLAC", "Ogg", "MP3": for reasons such as "bad FLAC file".
const char* KindName(FileKind kind);

// The formats the library plays, as the programs' help and messages list them.
inline constexpr const char* kPlayableFormats = "MP3, WAV, AIFF, FLAC, Ogg Vorbis or Opus";

// The reason given for a file of no kind the library plays.
std::string NotPlayable();
