// SPDX-License-Identifier: GPL-3.0-or-later
// One line per failure on standard error, written in one call so that lines
// from the playback thread and the caller's thread never interleave.
#include "AudioError.h"

#include <cstdio>
#include <string>

namespace {

// Control characters (C0 and DEL) as C escapes, so a file name can neither
// break the line nor drive the terminal.
void AppendEscaped(std::string& line, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
      continue;
    }
    line += '\\';
    switch (c) {
    case '\n':
      line += 'n';
      break;
    case '\t':
      line += 't';
      break;
    case '\r':
      line += 'r';
      break;
    default:
      line += 'x';
      line += kHex[byte >> 4];
      line += kHex[byte & 0xF];
    }
  }
}

} // namespace

void PrintAudioError(std::string_view message) {
  std::string line = "audio: ";
  AppendEscaped(line, message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
