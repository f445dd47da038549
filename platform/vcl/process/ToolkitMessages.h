// SPDX-License-Identifier: GPL-3.0-or-later
// What the toolkit itself says on standard error, kept to one line per
// cause, as the program's own messages are. One message handler takes every
// message of Qt's through its steps, in this order, until one takes it:
//   1. held back while the toolkit starts (ToolkitStart.h);
//   2. dropped, in a program that says what fails in its own line
//      (DropToolkitMessages, here);
//   3. dropped where Qt's Wayland plugin blames the compositor for an event
//      it has already ignored (here): nothing the user could act on;
//   4. said as one line, and not twice in a row (SayToolkitMessagesOnce,
//      here);
//   5. acted on once said, where it says the display connection broke
//      (DisplayLoss.h).
// Steps 1, 2 and 5 are switched on by their own calls; 3 and 4 are what the
// handler does with what reaches them. The order is this list's, not the
// order of those calls.
#pragma once

#include <QtGlobal>

// From here on, a message of Qt's is one line (shown as OneLine shows it, as
// the program's own messages are: \n, \x1b, \u009b ...), and one said again
// right after itself is not said twice: when the connection to the display
// breaks, Qt's Wayland plugin may find it on two threads at once. Call
// before the toolkit starts.
void SayToolkitMessagesOnce();

// From here on, nothing Qt says is said (a fatal message still ends the
// process): for a program whose failures are said in its own line, where
// Qt's notes on the way (libpng's complaint about a broken picture, a
// missing XDG_RUNTIME_DIR as the text engine starts) are not its to print.
void DropToolkitMessages();

// The steps after the first for a message: how the first lets it go on.
void SayToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
