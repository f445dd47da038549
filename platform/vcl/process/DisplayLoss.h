// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the display server found broken by the toolkit.
#pragma once

class QString;

// When its connection to the compositor breaks (the compositor died, the
// user logged out), Qt's Wayland plugin says one line and ends the process
// with _exit(): no exit handlers run, and the status is 1 with Qt 6.4 but
// 255 with 6.8. From here on, that line is still said, and then the process
// ends itself with status 1, as on a lost X server: with exit() when the line
// comes from the GUI thread (Qt 6.8 says it there), so that the exit handlers
// run and the program frees what it holds outside the process; with _exit()
// from any other thread (Qt 6.4 says it on its event thread), where nothing
// may be torn down under the GUI thread, as Qt itself does. Where the user
// asked Qt to reconnect to a new compositor (QT_WAYLAND_RECONNECT, as Plasma
// sets it), a broken connection is left to Qt. Call after
// SayToolkitMessagesOnce, once the toolkit has started.
void EndOnLostDisplayConnection();

// Whether Qt's X11 plugin has said that its connection to the X server broke.
// Before Qt 6.11 it then calls exit(1) itself; from 6.11 it only ends the
// running event loops with status 1, so a loss while a modal dialog runs
// before the main loop ends that dialog as if it were cancelled, and the
// status is lost unless the program asks here.
bool XConnectionLost();

// The step of ToolkitMessages.h's handler, once the message is said: ends
// the process or notes the loss, as above, once EndOnLostDisplayConnection
// has switched it on.
void ActOnDisplayLoss(const QString& message);
