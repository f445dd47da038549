// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding into a growing byte buffer through libsndfile's virtual I/O.
#include "EncodedSound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace {

// Encodes sound through libsndfile into memory, with the bytes and a file position standing in for
// a file on disk. The five callbacks below get that buffer back through the user pointer;
// EncodeSound hands them to the library, asks sample for each value and returns the bytes after
// closing. Encoded turns a failure into an exception for WriteSound and EncodedTone.
struct Buffer {
  Bytes bytes;
  sf_count_t at = 0;
};

Buffer& Of(void* user) {
  return *static_cast<Buffer*>(user);
}

sf_count_t Length(void* user) {
  return static_cast<sf_count_t>(Of(user).bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  Buffer& b = Of(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? b.at : Length(user);
  // Only a position before the start is refused; one past the end is kept, and a later Write fills
  // the gap with zeros.
  if (base + offset < 0)
    return -1;
  b.at = base + offset;
  return b.at;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  Buffer& b = Of(user);
  // With 10 bytes held and the position at 8, a request for 4 gives 2; at or past the end it gives
  // 0.
  const sf_count_t n = std::clamp<sf_count_t>(Length(user) - b.at, 0, count);
  std::memcpy(out, b.bytes.data() + b.at, static_cast<std::size_t>(n));
  b.at += n;
  return n;
}

sf_count_t Write(const void* in, sf_count_t count, void* user) {
  Buffer& b = Of(user);
  const auto end = static_cast<std::size_t>(b.at + count);
  // Grows but never shrinks: a write after seeking back, as when a header is completed, replaces
  // bytes in place and keeps what follows.
  if (b.bytes.size() < end)
    b.bytes.resize(end);
  std::memcpy(b.bytes.data() + b.at, in, static_cast<std::size_t>(count));
  b.at += count;
  return count;
}

sf_count_t Tell(void* user) {
  return Of(user).at;
}

} // namespace

std::optional<Bytes> EncodeSound(const SoundEncoding& format, long frames,
                                 const std::function<float(long, int)>& sample,
                                 std::string& error) {
  SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
  Buffer buffer;
  SF_INFO info{};
  info.samplerate = format.Rate;
  info.channels = format.Channels;
  info.format = format.Format;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &buffer);
  if (!file) {
    // There is no handle to ask after a failed open, so the library's error for a null handle is
    // taken.
    error = sf_strerror(nullptr);
    return std::nullopt;
  }
  // The mode and the tags are set before any audio is written, while the encoder and the header
  // can still take them.
  if (format.BitrateMode >= 0) {
    int mode = format.BitrateMode;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
  }
  for (const auto& [kind, text] :
       {std::pair{SF_STR_TITLE, &format.Title}, std::pair{SF_STR_ARTIST, &format.Artist},
        std::pair{SF_STR_ALBUM, &format.Album}})
    if (!text->empty())
      sf_set_string(file, kind, text->c_str());
  std::vector<float> block;
  constexpr long kBlock = 4096;
  for (long first = 0; first < frames; first += kBlock) {
    // The last block may be short: 10000 frames go out as 4096, 4096 and 1808.
    const long n = std::min(kBlock, frames - first);
    block.resize(static_cast<std::size_t>(n * format.Channels));
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < format.Channels; ++c)
        block[static_cast<std::size_t>(i * format.Channels + c)] = sample(first + i, c);
    sf_writef_float(file, block.data(), n);
  }
  // Closing flushes the encoder and completes the header through the callbacks, so the buffer is
  // whole only after this.
  if (sf_close(file) != 0) {
    error = "cannot finish the file";
    return std::nullopt;
  }
  return buffer.bytes;
}

namespace {

Bytes Encoded(const SoundEncoding& format, long frames,
              const std::function<float(long, int)>& sample, const std::string& what) {
  std::string error;
  std::optional<Bytes> bytes = EncodeSound(format, frames, sample, error);
  if (!bytes)
    throw std::runtime_error("libsndfile cannot encode " + what + ": " + error);
  return *std::move(bytes);
}

} // namespace

void WriteSound(const std::string& path, const SoundEncoding& format, long frames,
                const std::function<float(long, int)>& sample) {
  // The encoding is finished before WriteBytes is called, so when it throws, a file already at
  // path is untouched.
  WriteBytes(path, Encoded(format, frames, sample, path));
}

// Channel 0 gives 440 Hz and channel 1 gives 660 Hz, so the channels can be told apart by pitch.
double ToneHz(int channel) {
  return 440.0 + 220.0 * channel;
}

float Tone(long frame, int channel, int rate) {
  return static_cast<float>(kToneAmplitude * std::sin(2.0 * std::numbers::pi * ToneHz(channel) *
                                                      static_cast<double>(frame) / rate));
}

Bytes EncodedTone(const SoundEncoding& format, double seconds) {
  // Rounded to whole frames: 0.5 s at 44100 Hz is 22050 frames.
  return Encoded(
      format, std::lround(seconds * format.Rate),
      [&](long i, int c) { return Tone(i, c, format.Rate); }, "the tone");
}
