// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramIdentity.h"

#include "Application.h"

#include <cerrno>

namespace {

// Never destroyed: the toolkit holds the name as its argv[0] until the
// process is gone, and messages may name the program while it exits.
std::string* const gName = new std::string(program_invocation_short_name);
std::string* const gDesktopId = new std::string();

} // namespace

void SetProgramIdentity(const std::string& name, const std::string& desktopId) {
  *gName = name;
  *gDesktopId = desktopId;
}

const std::string& ProgramName() {
  return *gName;
}

const std::string& ProgramDesktopId() {
  return *gDesktopId;
}
