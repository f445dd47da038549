// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the X server found broken inside Xlib rather than in
// the toolkit's own event processing.
#pragma once

// Qt's X11 plugin also talks to the server through Xlib. When Xlib is the
// one to find the connection broken, Qt's handler says its line and hands
// on to Xlib's own, which says two lines more before it exits. From here
// on, that loss says one line and ends the process as the toolkit's event
// processing does (exit status 1, so the exit handlers run). Call after the
// toolkit has started; harmless where there is no X server.
void SayLostXConnectionOnce();
