// SPDX-License-Identifier: GPL-3.0-or-later
// No session bus of the program's own making.
#pragma once

// Where no session bus is named (DBUS_SESSION_BUS_ADDRESS unset) and none
// sits at its usual place ($XDG_RUNTIME_DIR/bus), D-Bus's libraries would
// start one themselves through the X server (dbus-launch --autolaunch, where
// dbus-x11 is installed): a daemon that outlives the program and writes
// ~/.dbus/session-bus/ into the account's home. Qt's accessibility bridge
// asks for the session bus as the first window is built, and so would
// anything else in the process. There the address is set to one that names
// no bus ("disabled:"), so each such request fails at once and quietly. A
// bus that is named or in its usual place is used as it is. Call before the
// toolkit starts and before any other thread runs.
void StartNoSessionBus();

// Whether there is a session bus to reach: one named (but not the one that
// names none) or one at its usual place. What decides it for the program,
// before and after StartNoSessionBus.
bool HaveSessionBus();
