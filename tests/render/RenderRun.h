// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render run in a scratch folder as a user runs it from a shell.
#pragma once

#include "Scratch.h"

#include <string>

struct RenderOutcome {
  int Status = -1;
  std::string Err;
};

// Runs the renderer in dir with args (shell words), after prefix (a command
// that runs it, such as timeout); standard output is dropped.
RenderOutcome RenderIn(const ScratchDir& dir, const std::string& args,
                       const std::string& prefix = "");
