// SPDX-License-Identifier: GPL-3.0-or-later
// Running a helper program from a test.
#pragma once

#include <string>

// Runs command with /bin/sh and returns its standard output (standard error
// passes through).
std::string RunCommand(const std::string& command);
