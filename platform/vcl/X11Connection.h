// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's own connection to the X server, for the few things it does
// not ask the server itself.
#pragma once

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

// The connection the window is shown on; null unless the toolkit runs on X11
// and the window has its native handle. Other platforms may offer the
// interface too (the offscreen one does), without an X server behind it.
inline xcb_connection_t* X11ConnectionOf(const QWindow& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.handle())
    return nullptr;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}
