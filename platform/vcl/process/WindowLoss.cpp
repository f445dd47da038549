// SPDX-License-Identifier: GPL-3.0-or-later
// A filter of the X11 plugin's events that watches for the DestroyNotify of
// the main window (Qt asks for the structure events of its windows).
#include "WindowLoss.h"

#include "ProgramIdentity.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

#include <xcb/xproto.h>

namespace {

class DestroyWatch final : public QAbstractNativeEventFilter {
public:
  explicit DestroyWatch(xcb_window_t window) : FWindow(window) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (FSaid || type != "xcb_generic_event_t")
      return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY ||
        reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != FWindow)
      return false;
    FSaid = true;
    SayFailure("the window was destroyed from outside the program");
    QCoreApplication::exit(EXIT_FAILURE);
    return true;
  }

private:
  xcb_window_t FWindow;
  bool FSaid = false;
};

} // namespace

void EndWhenWindowDestroyed(QWidget& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  // Lives as long as the toolkit, which is never torn down after a loss.
  static DestroyWatch* watch = nullptr;
  if (watch)
    return;
  watch = new DestroyWatch(static_cast<xcb_window_t>(window.winId()));
  QCoreApplication::instance()->installNativeEventFilter(watch);
}
