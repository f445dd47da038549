// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal float WAV writer: the tests need exact samples and nothing else.
#include "TestFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>

namespace {
// Builds a WAV file in memory and writes byte blocks to disk. ToneWav lays down a 44-byte header
// with Put32 and Put16, which emit the lowest byte first as WAV requires, then appends one float
// per frame.
void Put32(std::vector<char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::vector<char>& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
} // namespace

std::vector<char> ToneWav(const ToneSpec& tone) {
  const std::uint32_t frames = static_cast<std::uint32_t>(tone.silentFrames + tone.toneFrames);
  std::vector<char> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 36 more header bytes plus 4 per frame, so
  // 44100 frames give 176436.
  Put32(out, 36 + frames * 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 3); // IEEE float
  Put16(out, 1);
  Put32(out, static_cast<std::uint32_t>(tone.rate));
  Put32(out, static_cast<std::uint32_t>(tone.rate) * 4);
  Put16(out, 4);
  Put16(out, 32);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, frames * 4);
  for (std::uint32_t n = 0; n < frames; ++n) {
    // Negative during the leading silence. The tone starts at t = 0, where the cosine is at its
    // full amplitude.
    const int t = static_cast<int>(n) - tone.silentFrames;
    const float s = t < 0 ? 0.0f
                          : static_cast<float>(tone.amplitude * std::cos(2 * std::numbers::pi *
                                                                         tone.hz * t / tone.rate));
    char bytes[4];
    std::memcpy(bytes, &s, 4);
    out.insert(out.end(), bytes, bytes + 4);
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}
