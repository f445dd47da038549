// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule for text that reaches a terminal in a message: whatever a file
// name, an argument or a library's reason holds, it stays on one line and
// cannot drive the terminal.
#pragma once

#include <string>
#include <string_view>

// The bytes of text with everything a terminal could act on shown as an
// escape, in the manner of a C string:
//   \n \t \r          for those three controls,
//   \xHH              for the other C0 controls, DEL, and every byte that is
//                     not part of well-formed UTF-8 (a raw 0x85 or 0x9b too),
//   \u0080 .. \u009f  for C1 controls written as UTF-8,
//   \\                for a backslash, so every escape reads back one way.
// Printable ASCII and well-formed UTF-8 ("Müller", "音楽") stay as they are.
std::string OneLine(std::string_view text);
