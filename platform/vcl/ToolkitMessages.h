// SPDX-License-Identifier: GPL-3.0-or-later
// What the toolkit itself says on standard error, kept to one line per
// cause, as the program's own messages are. One message handler takes every
// message of Qt's through its steps, in this order:
//   1. held back while the toolkit starts (ToolkitStart.h);
//   2. said as one line, and not twice in a row (here);
//   3. acted on once said, where it says the display connection broke
//      (DisplayLoss.h).
// Each step is switched on by its own call; the order is this list's, not
// the order of those calls.
#pragma once

#include <QtGlobal>

// From here on, a message of Qt's is one line (shown as OneLine shows it, as
// the program's own messages are: \n, \x1b, \u009b ...), and one said again
// right after itself is not said twice: when the connection to the display
// breaks, Qt's Wayland plugin may find it on two threads at once. Call
// before the toolkit starts.
void SayToolkitMessagesOnce();

// Steps 2 and 3 for a message: how a step before them lets it go on.
void SayToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
