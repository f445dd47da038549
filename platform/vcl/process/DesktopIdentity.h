// SPDX-License-Identifier: GPL-3.0-or-later
// How the desktop knows the program: by its desktop id (SetProgramIdentity in
// ProgramIdentity.h), which names its launcher and its icon.
#pragma once

// Makes the desktop id the Wayland app id and the X11 window class of every
// window, and the desktop's icon of that name (or the copy the program
// carries, :/icons/<id>.svg) every window's icon. Call after the toolkit has
// started and before the first window is shown. With no desktop id, the
// toolkit's own defaults stand.
void ApplyDesktopIdentity();
