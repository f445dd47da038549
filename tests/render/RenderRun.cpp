// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderRun.h"

Program RenderProgram(const ScratchDir& dir, const std::string& args, const std::string& prefix) {
  // In a sanitizer build, the libraries' own leaks (fontconfig's, under a
  // title) are told to the leak check as the player's runs tell them.
  return {.Args = {"/bin/sh", "-c", "exec " + prefix + ShellQuoted(SPECTRUM_RENDER) + " " + args},
          .Dir = dir.Path(),
          .Set = {std::string("LSAN_OPTIONS=suppressions=") + LSAN_SUPPRESSIONS +
                  ":print_suppressions=0"},
          .Timeout = std::chrono::seconds(110)};
}

ProgramRun RenderIn(const ScratchDir& dir, const std::string& args) {
  return RunProgram(RenderProgram(dir, args));
}
