// SPDX-License-Identifier: GPL-3.0-or-later
// An Xlib I/O error handler in place of Qt's and Xlib's own.
#include "X11Loss.h"

#include <QtGlobal>

#include <cstdlib>

// Last: Xlib's macros (Bool, None, Status ...) must not meet Qt's headers.
#include <X11/Xlib.h>

namespace {

[[noreturn]] int ConnectionLost(Display*) {
  qWarning("The X11 connection broke. Did the X11 server die?");
  std::exit(EXIT_FAILURE);
}

} // namespace

void SayLostXConnectionOnce() {
  XSetIOErrorHandler(&ConnectionLost);
}
