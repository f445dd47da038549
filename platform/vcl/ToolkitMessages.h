// SPDX-License-Identifier: GPL-3.0-or-later
// What the toolkit itself says on standard error, kept to one line per
// cause, as the program's own messages are.
#pragma once

// From here on, a message of Qt's is one line (shown as OneLine shows it, as
// the program's own messages are: \n, \x1b, \u009b ...), and one said again
// right after itself is not said twice: when the connection to the display
// breaks, Qt's Wayland plugin may find it on two threads at once. Call
// before the toolkit starts.
void SayToolkitMessagesOnce();
