// SPDX-License-Identifier: GPL-3.0-or-later
// Building the byte images and the table of hostile files.
#include "HostileFiles.h"

#include "EncodedSound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(tag[i]));
}

Bytes Prefix(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + n);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr double kSeconds = 0.1;
constexpr std::size_t kSineFrames = 4410; // kSeconds at 44.1 kHz

std::uint32_t BigEndian(const Bytes& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i)
    v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}

// Ogg pages: 27 bytes of header, the segment table, then the segments.
std::size_t OggPageBytes(const Bytes& b, std::size_t at) {
  const std::size_t segments = b.at(at + 26);
  std::size_t size = 27 + segments;
  for (std::size_t i = 0; i < segments; ++i)
    size += b.at(at + 27 + i);
  return size;
}

// The page's checksum (CRC-32, polynomial 0x04c11db7, not reflected), taken
// with its own field as zeros, after the page was changed.
void FixOggChecksum(Bytes& b, std::size_t at) {
  const std::size_t size = OggPageBytes(b, at);
  for (std::size_t i = 22; i < 26; ++i)
    b[at + i] = 0;
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(b[at + i]) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  for (std::size_t i = 0; i < 4; ++i)
    b[at + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Where the sound proper starts in files libsndfile wrote: past the AIFF's
// SSND chunk header, FLAC's metadata blocks, the two Ogg pages of headers.
std::size_t HeaderBytes(int major, const Bytes& b) {
  switch (major) {
  case SF_FORMAT_AIFF:
    for (std::size_t at = 12; at + 8 <= b.size(); at += 8 + BigEndian(b, at + 4, 4))
      if (std::equal(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4,
                     "SSND"))
        return at + 16;
    break;
  case SF_FORMAT_FLAC:
    for (std::size_t at = 4; at + 4 <= b.size();) {
      const bool last = (b[at] & 0x80) != 0;
      at += 4 + BigEndian(b, at + 1, 3);
      if (last)
        return at;
    }
    break;
  case SF_FORMAT_OGG:
    return OggPageBytes(b, 0) + OggPageBytes(b, OggPageBytes(b, 0));
  }
  throw std::runtime_error("no header end found");
}

// The file with the header's channel count set to channels: AIFF's COMM
// chunk, FLAC's stream info (3 bits: at most 8), the Vorbis or Opus
// identification header on the first Ogg page.
Bytes ClaimChannels(int major, Bytes b, int channels) {
  switch (major) {
  case SF_FORMAT_AIFF:
    b.at(21) = static_cast<std::uint8_t>(channels >> 8); // COMM comes first, at 12
    b.at(22) = static_cast<std::uint8_t>(channels);
    break;
  case SF_FORMAT_FLAC:
    b.at(20) = static_cast<std::uint8_t>((b.at(20) & 0xF1) | ((channels - 1) & 7) << 1);
    break;
  case SF_FORMAT_OGG: {
    const std::size_t payload = 27 + b.at(26);
    const bool opus = b.at(payload) == 'O'; // "OpusHead" against "\x01vorbis"
    b.at(payload + (opus ? 9 : 11)) = static_cast<std::uint8_t>(channels);
    FixOggChecksum(b, 0);
    break;
  }
  }
  return b;
}

// A file of no frames: for FLAC and Ogg the headers alone (libsndfile
// writes a FLAC file only once it has frames, and leaks a Vorbis encoder that
// never had any), with FLAC's count of samples 0.
Bytes ZeroFrames(int major, const SoundEncoding& encoding, const Bytes& sound, std::size_t header) {
  if (major == SF_FORMAT_AIFF)
    return EncodedTone(encoding, 0.0);
  Bytes b = Prefix(sound, header);
  if (major == SF_FORMAT_FLAC) {
    b.at(21) &= 0xF0; // the 36 bits of samples end the stream info's bytes 21 to 25
    std::fill(b.begin() + 22, b.begin() + 26, 0);
  }
  return b;
}

// The rows of one format libsndfile reads and writes, from seconds of a
// tone: cut short in its header and in its sound, junk after a sound header,
// no frames at all, and a header claiming far more channels than there are.
void AddEncodedRows(std::vector<HostileFile>& rows, const char* stem, const char* ext,
                    SoundEncoding encoding, double seconds, Outcome cutInSound = Outcome::Plays) {
  const int major = encoding.Format & SF_FORMAT_TYPEMASK;
  const Bytes sound = EncodedTone(encoding, seconds);
  const auto frames = static_cast<std::size_t>(seconds * encoding.Rate);
  const auto rate = static_cast<std::uint32_t>(encoding.Rate);
  const std::size_t header = HeaderBytes(major, sound);
  const int many = major == SF_FORMAT_FLAC ? 8 : major == SF_FORMAT_OGG ? 255 : 1000;
  auto name = [&](const std::string& what) { return std::string(stem) + "-" + what + "." + ext; };
  rows.push_back({name("cut-in-header"), Prefix(sound, header / 2), Outcome::Either, 0});
  rows.push_back({name("cut-in-sound"), Prefix(sound, header + (sound.size() - header) / 2),
                  cutInSound, frames, rate});
  rows.push_back({name("junk-after-header"), Concat(Prefix(sound, header), RandomBytes(8000, 7)),
                  Outcome::Either, frames * 4, rate});
  rows.push_back(
      {name("zero-frames"), ZeroFrames(major, encoding, sound, header), Outcome::Either, 0});
  rows.push_back({name("claims-" + std::to_string(many) + "-channels"),
                  ClaimChannels(major, sound, many), Outcome::Either, frames * 2, rate});
}

// The Ogg stream with its last page's granule position set to granule.
Bytes ClaimLastGranule(Bytes b, std::int64_t granule) {
  std::size_t last = 0;
  for (std::size_t at = 0; at < b.size(); at += OggPageBytes(b, at))
    last = at;
  for (std::size_t i = 0; i < 8; ++i)
    b.at(last + 6 + i) = static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i));
  FixOggChecksum(b, last);
  return b;
}

// The Ogg stream with every page's serial number set to serial.
Bytes WithSerial(Bytes b, std::uint32_t serial) {
  for (std::size_t at = 0; at < b.size(); at += OggPageBytes(b, at)) {
    for (std::size_t i = 0; i < 4; ++i)
      b.at(at + 14 + i) = static_cast<std::uint8_t>(serial >> (8 * i));
    FixOggChecksum(b, at);
  }
  return b;
}

// The FLAC file with its stream info's count of samples set to samples.
Bytes ClaimFlacSamples(Bytes b, std::uint64_t samples) {
  b.at(21) = static_cast<std::uint8_t>((b.at(21) & 0xF0) | ((samples >> 32) & 0x0F));
  for (std::size_t i = 0; i < 4; ++i)
    b.at(22 + i) = static_cast<std::uint8_t>(samples >> (8 * (3 - i)));
  return b;
}

// Files that are sound but for a damaged stretch, or whose parts change
// format, or whose headers understate them: all their sound is heard, the
// parts resampled and mixed as the first, damage skipped and said.
void AddWholeSoundRows(std::vector<HostileFile>& rows) {
  constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  constexpr int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  constexpr int kOpus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
  constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  auto whole = [&](std::string name, Bytes bytes, std::size_t frames, std::uint32_t rate,
                   bool damaged = false, std::size_t extra = 0, std::size_t fewer = 0) {
    rows.push_back({std::move(name), std::move(bytes), Outcome::Plays, frames + extra, rate,
                    frames - fewer, damaged});
  };

  const Bytes flac = EncodedTone({kFlac, 44100, 2}, 2.0);
  Bytes damaged = flac;
  const Bytes junk = RandomBytes(200, 11);
  std::copy(junk.begin(), junk.end(), damaged.begin() + static_cast<long>(damaged.size() / 2));
  whole("flac-damaged-middle.flac", damaged, 88200, 44100, true);
  // Two frames' worth of bytes wiped out: the frames lost are heard as
  // silence, so what follows keeps its place.
  Bytes wiped = flac;
  std::fill_n(wiped.begin() + static_cast<long>(wiped.size() / 2), 6000, std::uint8_t{0});
  whole("flac-frames-wiped.flac", wiped, 88200, 44100, true);
  whole("flac-info-says-8-channels.flac", ClaimChannels(SF_FORMAT_FLAC, flac, 8), 88200, 44100);
  whole("flac-info-says-0.1-s.flac", ClaimFlacSamples(flac, 4410), 88200, 44100);

  // Two files joined: 48 kHz stereo, then 22.05 kHz (Opus: 24 kHz) mono; one
  // second each, counted at 48 kHz.
  // (The links of a chain have serial numbers of their own.)
  whole("vorbis-chained.ogg",
        Concat(EncodedTone({kVorbis, 48000, 2}, 1.0),
               WithSerial(EncodedTone({kVorbis, 22050, 1}, 1.0), 0x5EC0D)),
        96000, 48000);
  whole("opus-chained.opus",
        Concat(EncodedTone({kOpus, 48000, 2}, 1.0),
               WithSerial(EncodedTone({kOpus, 24000, 1}, 1.0), 0x5EC0D)),
        96000, 48000);
  // The last page claims far fewer frames than the stream holds. Vorbis
  // cuts its last block by it, a few ms; Opus the last page's packets, as
  // the format means a last page's position to cut: up to 0.2 s here.
  whole("vorbis-last-granule-1000.ogg",
        ClaimLastGranule(EncodedTone({kVorbis, 48000, 2}, 1.0), 1000), 48000, 48000, false, 0,
        2048);
  whole("opus-last-granule-1000.opus", ClaimLastGranule(EncodedTone({kOpus, 48000, 2}, 1.0), 1000),
        48000, 48000, false, 0, 9600);
  // An MP3 of three parts: 44.1 kHz stereo, 22.05 kHz mono, 48 kHz stereo,
  // half a second each, counted at 44.1 kHz. Each part after the first
  // brings its encoder's delay and padding and its header frame, heard as
  // silence: up to four frames a part.
  whole("mp3-rate-changes.mp3",
        Concat(Concat(EncodedTone({kMp3, 44100, 2}, 0.5), EncodedTone({kMp3, 22050, 1}, 0.5)),
               EncodedTone({kMp3, 48000, 2}, 0.5)),
        66150, 44100, false, 2 * 4 * 1152);
  // The lowest rate a header can state, resampled a 44100-fold.
  whole("rate-1-hz.wav", WavFile({.rate = 1}, Pcm16Sine(1, 2, 10.0, 0.1, 0.5)), 10, 1);
}

} // namespace

Bytes SilentMp3(int frames) {
  Bytes frame(kMp3FrameBytes, 0);
  // Sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz, no padding;
  // joint stereo, original.
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  frame[3] = 0x44;
  Bytes b;
  for (int i = 0; i < frames; ++i)
    b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

Bytes Id3Tag() {
  const char title[] = "Hostile";
  Bytes body;
  PutTag(body, "TIT2");
  const std::uint32_t frameSize = 1 + sizeof title - 1;
  for (int i = 3; i >= 0; --i)
    body.push_back(static_cast<std::uint8_t>(frameSize >> (8 * i)));
  body.resize(body.size() + 3, 0); // no flags, ISO-8859-1
  body.insert(body.end(), title, title + sizeof title - 1);
  body.resize(256, 0);
  Bytes b = {'I', 'D', '3', 3, 0, 0};
  // Sizes in an ID3v2 header are syncsafe: 7 bits a byte, high byte first.
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int i = 3; i >= 0; --i)
    b.push_back(static_cast<std::uint8_t>((size >> (7 * i)) & 0x7F));
  return Concat(b, body);
}

std::vector<HostileFile> HostileFiles() {
  const Bytes sine = SineWav(kSeconds, 1000, 0.5);
  const Bytes sineData = Pcm16Sine(44100, 2, kSeconds, 1000, 0.5);

  // A sine of amplitude 0.5 with every kind of float that is not a sample.
  std::vector<float> odd;
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
  for (std::size_t i = 0; i < kSineFrames; ++i) {
    const auto v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 44100.0));
    odd.push_back(i % 7 == 0 ? specials[(i / 7) % std::size(specials)] : v);
    odd.push_back(i % 5 == 0 ? specials[(i / 5) % std::size(specials)] : v);
  }
  // Samples far beyond full scale, up to the largest float: a 441 Hz
  // square wave, which once held to full scale and resampled overshoots it.
  std::vector<float> huge;
  for (std::size_t i = 0; i < kSineFrames; ++i) {
    const float v = (i % 3 == 0 ? 3.0e38f : 1.0e30f) * ((i / 50) % 2 ? 1.0f : -1.0f);
    huge.push_back(v);
    huge.push_back(-v);
  }
  const WavLayout floatStereo{.format = kWavFloat, .bits = 32};

  WavLayout thousand;
  thousand.channels = 1000;
  const Bytes thousandData = Pcm16Sine(44100, 1000, 100.0 / 44100, 1000, 0.5);

  Bytes mp3Cut = SilentMp3(40);
  mp3Cut = Concat(mp3Cut, Prefix(SilentMp3(1), 200));

  const std::size_t mp3Frames = 1152; // per MPEG-1 Layer III frame

  std::vector<HostileFile> rows = {
      {"empty.wav", {}, Outcome::Fails},
      {"empty.mp3", {}, Outcome::Fails},
      {"noise.wav", RandomBytes(4096, 1), Outcome::Either},
      {"noise.mp3", RandomBytes(4096, 2), Outcome::Either},
      {"cut-in-riff.wav", Prefix(sine, 10), Outcome::Fails},
      {"cut-in-fmt.wav", Prefix(sine, 30), Outcome::Fails},
      {"cut-in-data-header.wav", Prefix(sine, 40), Outcome::Either, 0},
      {"header-only.wav", Prefix(sine, 44), Outcome::Either, 0},
      {"data-claims-more.wav", WavFile({.dataSize = 10 * 44100 * 4}, sineData), Outcome::Plays,
       kSineFrames},
      {"riff-size-max.wav", WavFile({.riffSize = 0xFFFFFFFF}, sineData), Outcome::Plays,
       kSineFrames},
      {"data-size-max.wav", WavFile({.dataSize = 0xFFFFFFFF}, sineData), Outcome::Either,
       kSineFrames},
      {"zero-channels.wav", WavFile({.channels = 0}, sineData), Outcome::Fails},
      {"zero-rate.wav", WavFile({.rate = 0}, sineData), Outcome::Fails},
      {"thousand-channels.wav", WavFile(thousand, thousandData), Outcome::Either, 100},
      {"zero-block-align.wav", WavFile({.blockAlign = 0}, sineData), Outcome::Either, kSineFrames},
      {"wav-named.mp3", sine, Outcome::Plays, kSineFrames},
      {"mp3-cut-mid-frame.mp3", mp3Cut, Outcome::Plays, 41 * mp3Frames},
      {"id3-only.mp3", Id3Tag(), Outcome::Fails},
      {"float-nan-inf.wav", WavFile(floatStereo, FloatSamples(odd)), Outcome::Plays, kSineFrames},
      {"float-huge.wav", WavFile(floatStereo, FloatSamples(huge)), Outcome::Plays, kSineFrames},
  };
  // Ogg streams get a second of sound, so that a cut leaves whole pages of it.
  AddEncodedRows(rows, "aiff", "aiff", {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2}, 0.2);
  AddEncodedRows(rows, "flac", "flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2}, 0.2);
  // libsndfile writes this second of Vorbis as one page: cut in its sound, no
  // whole page of sound is left, and there is nothing to play.
  AddEncodedRows(rows, "vorbis", "ogg", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2}, 1.0,
                 Outcome::Either);
  AddEncodedRows(rows, "opus", "opus", {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2}, 1.0);
  AddWholeSoundRows(rows);
  return rows;
}

std::string WithoutFlacTraces(const std::string& err) {
  static const std::regex trace(
      "Rewinding, seeking (not )?necessary|Bitreader was [0-9]+ bytes short");
  std::istringstream lines(err);
  std::string kept, line;
  while (std::getline(lines, line))
    if (!std::regex_match(line, trace))
      kept += line + "\n";
  return kept;
}
