// SPDX-License-Identifier: GPL-3.0-or-later
// The main window destroyed from outside the program: by a window manager
// that misbehaves, or by a tool such as `xdotool windowclose`.
#pragma once

class QWidget;

// From here on, when the X server reports window's native window destroyed
// by someone else, one line says so and the running event loop ends with
// status 1, as on a lost display: the program frees what it holds outside
// the process (its stream on the sound server) and ends. The toolkit never
// notices on its own and would run on with no window, for good. Harmless
// where the display is not X11: a Wayland compositor destroys no client's
// surface, it can only end the connection (DisplayLoss.h).
void EndWhenWindowDestroyed(QWidget& window);
