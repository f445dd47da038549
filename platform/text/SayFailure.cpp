// SPDX-License-Identifier: GPL-3.0-or-later
#include "SayFailure.h"

#include "OneLine.h"

#include <cerrno>
#include <cstdio>

namespace {

// Never destroyed: messages may name the program while it exits, and the
// toolkit holds the name as its argv[0] until the process is gone.
std::string* const gName = new std::string(program_invocation_short_name);

} // namespace

void SetProgramName(std::string_view name) {
  *gName = name;
}

const std::string& ProgramName() {
  return *gName;
}

void SayFailure(std::string_view what) {
  const std::string line = *gName + ": " + OneLine(what) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
