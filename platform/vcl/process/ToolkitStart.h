// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's start when there is no display to open windows on.
#pragma once

#include <QtGlobal>

// With no display named (DISPLAY and WAYLAND_DISPLAY unset), or one that
// refuses the connection, Qt says a few notes, some misleading (a package to
// install, a reinstall that "may fix this"), and aborts: status 134 and a core
// dump. From here until ToolkitStarted, what the toolkit says is held back;
// if it cannot start for want of a display, that is dropped for one line
// naming what was tried, and the process ends with status 1 (nothing is held
// outside the process yet). Call after SayToolkitMessagesOnce, right before
// the toolkit starts.
void HoldToolkitMessagesWhileStarting();

// The toolkit has started: what it said meanwhile is said now, in order.
void ToolkitStarted();

// The step of ToolkitMessages.h's handler: true when the message is held
// (or the process ended for want of a display); false once started.
bool HeldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text);
