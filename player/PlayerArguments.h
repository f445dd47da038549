// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of spectrum, read before the toolkit starts, so that it is
// answered with no display at all:
//   spectrum [--] [FILE]       play FILE; with none, ask for it in the dialog
//   spectrum -h | --help | --version
// The toolkit's own options (-platform, -display ...) are not read: it is
// given none, and its environment (QT_QPA_PLATFORM ...) is what sets it up.
#pragma once

#include "StandardOptions.h"

#include <optional>
#include <string>

struct PlayerArguments : StandardOptions {
  std::string File; // its bytes as given; empty: none given
};

inline constexpr const char* kPlayerUsage = "usage: spectrum [--] [FILE]\n"
                                            "       spectrum -h | --help | --version";

// What the program and each option do; --help prints it after the usage.
extern const std::string kPlayerHelp;

// Null, with error set, when the arguments make no sense.
std::optional<PlayerArguments> ParsePlayerArguments(int argc, char** argv, std::string& error);

// Reads the command line and answers what needs no window: --help and
// --version on standard output, bad arguments on standard error with the
// usage. Returns the status to end with then; otherwise nothing, with file
// set to the file to play (empty: ask for one).
std::optional<int> AnswerCommandLine(int argc, char** argv, std::string& file);
