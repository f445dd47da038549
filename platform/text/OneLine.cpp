// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneLine.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence of two or more bytes at the
// start of text, and its code point; 0 when there is none (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, or a code
// point past U+10FFFF).
std::size_t MultiByteSequence(std::string_view text, char32_t& point) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte))
      return 0;
    point = (point << 6) | (byte & 0x3F);
  }
  if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return 0;
  return length;
}

} // namespace

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t used = 1;
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x80) {
      AppendHexByte(out, byte); // the other C0 controls and DEL
    } else {
      char32_t point = 0;
      used = MultiByteSequence(text, point);
      if (used == 0) {
        used = 1;
        AppendHexByte(out, byte);
      } else if (point <= 0x9F) {
        out += "\\u00";
        out += kHex[point >> 4];
        out += kHex[point & 0xF];
      } else {
        out.append(text.substr(0, used));
      }
    }
    text.remove_prefix(used);
  }
  return out;
}
