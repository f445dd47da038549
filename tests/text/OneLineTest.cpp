// SPDX-License-Identifier: GPL-3.0-or-later
// What a message shows of a name or an argument: text as it is where a
// terminal only prints it, an escape for everything it could act on.
#include "OneLine.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(OneLine, EscapesWhatATerminalActsOnAndKeepsText) {
  const struct {
    std::string In, Shown;
  } cases[] = {
      {"song.wav", "song.wav"},
      {"", ""},
      // Well-formed UTF-8 past the C1 range stays, up to the last code point.
      {"Müller – 音楽 🎵.mp3", "Müller – 音楽 🎵.mp3"},
      {"\xc2\xa0\xf4\x8f\xbf\xbf", "\xc2\xa0\xf4\x8f\xbf\xbf"},
      // C0 controls and DEL.
      {"two\nlines\tand\rback", "two\\nlines\\tand\\rback"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"nul\0\x01\x1f\x7f"s, "nul\\x00\\x01\\x1f\\x7f"},
      // Backslashes are doubled, so a name that spells an escape reads apart.
      {"a\\b \\x1b", "a\\\\b \\\\x1b"},
      // C1 controls as UTF-8, at both ends of the range and the terminal's CSI.
      {"\xc2\x80|\xc2\x85|\xc2\x9b[2J|\xc2\x9f", "\\u0080|\\u0085|\\u009b[2J|\\u009f"},
      // C1 controls as raw bytes, and Latin-1.
      {"\x85\x9b[2J", "\\x85\\x9b[2J"},
      {"M\xfcller.wav", "M\\xfcller.wav"},
      // Bytes that are not UTF-8: stray continuation, bad lead bytes, overlong
      // forms, a surrogate, past U+10FFFF, and a sequence cut short (mid-text and
      // at the end). Each byte of a bad sequence is shown; what follows is read afresh.
      {"\x80\xbf", "\\x80\\xbf"},
      {"\xc0\xaf\xc1\xbf\xf5\xff", "\\xc0\\xaf\\xc1\\xbf\\xf5\\xff"},
      {"\xe0\x80\xaf\xf0\x8f\xbf\xbf", "\\xe0\\x80\\xaf\\xf0\\x8f\\xbf\\xbf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xe3\x81-\xe3\x81", "\\xe3\\x81-\\xe3\\x81"},
      {"\xe3\xc3\xa9", "\\xe3\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    EXPECT_EQ(OneLine(c.In), c.Shown);
  }
}

// Whatever two bytes a name holds, what is shown has no control of either kind.
TEST(OneLine, NoPairOfBytesLeavesAControl) {
  for (int first = 0; first < 256; ++first)
    for (int second = 0; second < 256; ++second) {
      const std::string in{static_cast<char>(first), static_cast<char>(second)};
      const std::string shown = OneLine(in);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << first << " " << second;
        ASSERT_FALSE(byte == 0xC2 && i + 1 < shown.size() &&
                     static_cast<unsigned char>(shown[i + 1]) <= 0x9F)
            << first << " " << second;
      }
    }
}

} // namespace
