// SPDX-License-Identifier: GPL-3.0-or-later
// Byte images of audio files, sound and broken: MP3 streams of silent
// frames, an ID3 tag, and the table of hostile files the decoder and the
// player must survive (its WAV files come from tests/support/Wav.h, its AIFF,
// FLAC, Ogg Vorbis, Opus and MP3 files are encoded by libsndfile and then
// spoilt, cut or joined).
// Shared by the tests and the fuzzers' seed corpus.
#pragma once

#include "Bytes.h"
#include "Wav.h"

#include <cstdint>
#include <string>
#include <vector>

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo; every frame is
// silent (zero side information).
inline constexpr std::size_t kMp3FrameBytes = 417;
Bytes SilentMp3(int frames);
// An ID3v2.3 tag with a title frame and padding.
Bytes Id3Tag();

// What the player must make of a file.
enum class Outcome {
  Fails,  // no stream, one line on standard error
  Plays,  // a stream that yields frames
  Either, // may play what it can or fail, as long as it does so cleanly
};

struct HostileFile {
  std::string name; // also the file name, with its extension
  Bytes bytes;
  Outcome outcome;
  // Upper bound on the file's frames at its own rate, when it plays; 0 when
  // there is nothing to say.
  std::size_t maxFileFrames = 0;
  std::uint32_t fileRate = 44100; // Hz, for maxFileFrames and minFileFrames
  // Lower bound on the frames heard, at fileRate: all the sound the file
  // holds, whatever its headers claim; 0 when there is nothing to say.
  std::size_t minFileFrames = 0;
  bool skipsDamage = false; // the decoder says it skipped damaged frames
};

std::vector<HostileFile> HostileFiles();

// Standard error without the lines a libFLAC built with its debug traces
// prints of itself when it finds the stream again after damage (Debian's
// 1.5.0 is, on its next release): "Rewinding, seeking necessary", "Bitreader
// was N bytes short". They are the library's, not the program's, which
// still says one line.
std::string WithoutFlacTraces(const std::string& err);
