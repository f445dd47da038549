// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderRun.h"

#include "Bytes.h"
#include "Command.h"

#include <cstdlib>
#include <sys/wait.h>

RenderOutcome RenderIn(const ScratchDir& dir, const std::string& args, const std::string& prefix) {
  const std::string err = dir.File("stderr.txt");
  // In a sanitizer build, the libraries' own leaks (fontconfig's, under a
  // title) are told to the leak check as the player's runs tell them.
  const std::string leaks =
      "LSAN_OPTIONS=" +
      ShellQuoted(std::string("suppressions=") + LSAN_SUPPRESSIONS + ":print_suppressions=0") + " ";
  const std::string command = "cd " + ShellQuoted(dir.Path().string()) + " && " + prefix + "env " +
                              leaks + ShellQuoted(SPECTRUM_RENDER) + " " + args + " >/dev/null 2>" +
                              ShellQuoted(err);
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(err)};
}
