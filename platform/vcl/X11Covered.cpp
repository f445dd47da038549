// SPDX-License-Identifier: GPL-3.0-or-later
// VisibilityNotify on the window the toolkit made: its event mask gains the
// visibility change, and the toolkit's events are looked at as they pass.
#include "X11Covered.h"
#include "X11Connection.h"

#include <QCoreApplication>

#include <cstdlib>

X11Covered::X11Covered(QWindow& window, std::function<void()> changed)
    : FChanged(std::move(changed)) {
  xcb_connection_t* connection = X11ConnectionOf(window);
  if (!connection)
    return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // The mask is the client's own: the toolkit's, and the visibility change.
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, id), nullptr);
  if (!attributes)
    return;
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
  std::free(attributes);
  xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
  FWindow = id;
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Covered::~X11Covered() {
  if (FWindow && QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Covered::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t")
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_VISIBILITY_NOTIFY)
    return false;
  const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
  if (visibility->window != FWindow)
    return false;
  const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
  if (covered != FCovered) {
    FCovered = covered;
    if (FChanged)
      FChanged();
  }
  return false; // the toolkit sees it too
}
