// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render run in a scratch folder as a user runs it from a shell.
#pragma once

#include "Command.h"
#include "Scratch.h"

#include <string>

// The renderer run by /bin/sh in dir with args (shell words), after prefix
// (shell words of a command that runs it, such as prlimit), given the ctest
// case's time less a little so a hang is reported with what it said.
Program RenderProgram(const ScratchDir& dir, const std::string& args,
                      const std::string& prefix = "");

// Runs RenderProgram(dir, args).
ProgramRun RenderIn(const ScratchDir& dir, const std::string& args);
