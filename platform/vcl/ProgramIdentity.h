// SPDX-License-Identifier: GPL-3.0-or-later
// What the program told the layer about itself (SetProgramIdentity in
// Application.h), for the parts that name it to the user and the desktop.
#pragma once

#include "SayFailure.h" // ProgramName(): the start of its lines on standard error

#include <string>

// The program's name (ProgramName) is also the toolkit's argv[0] and so the
// instance of X11's WM_CLASS.

// The program's desktop id (see DesktopIdentity.h); empty until told.
const std::string& ProgramDesktopId();
