// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramIdentity.h"

namespace {

// Never destroyed: the desktop may ask for it while the process exits.
std::string* const gDesktopId = new std::string();

} // namespace

void SetProgramIdentity(const std::string& name, const std::string& desktopId) {
  SetProgramName(name);
  *gDesktopId = desktopId;
}

const std::string& ProgramDesktopId() {
  return *gDesktopId;
}
