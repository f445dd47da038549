// SPDX-License-Identifier: GPL-3.0-or-later
// Running a helper program from a test.
#pragma once

#include <string>

// word as one word of a /bin/sh command, whatever it holds.
std::string ShellQuoted(const std::string& word);

// Runs command with /bin/sh and returns its standard output (standard error
// passes through).
std::string RunCommand(const std::string& command);
