// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells the layer about itself, for the parts that name it
// to the user and the desktop.
#pragma once

#include "SayFailure.h" // ProgramName(): the start of its lines on standard error

#include <string>

// How the user and the desktop know the program: its name, which starts its
// lines on standard error and is the instance of X11's WM_CLASS, and its
// desktop id (see DesktopIdentity.h; empty for none). Call before
// Application->Initialize. Until told, the layer goes by the process's own
// name, with no desktop id.
void SetProgramIdentity(const std::string& name, const std::string& desktopId);

// The program's desktop id (see DesktopIdentity.h); empty until told.
const std::string& ProgramDesktopId();
