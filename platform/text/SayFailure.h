// SPDX-License-Identifier: GPL-3.0-or-later
// The one way every program here says what went wrong: one line on standard
// error, the program's name first, then what failed, shown as OneLine shows
// it (a file name may hold any byte), written in one call so that lines said
// by two threads never interleave.
#pragma once

#include <string>
#include <string_view>

// Tells the layer the program's name; until told, it is the process's own.
// Call once, before any other thread runs.
void SetProgramName(std::string_view name);
// The name every line starts with.
const std::string& ProgramName();

// Writes "program: what\n", what escaped, on standard error.
void SayFailure(std::string_view what);
