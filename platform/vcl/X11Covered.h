// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the X server reports a top-level window fully covered by others.
// The toolkit reports a window unexposed when it is minimised or unmapped,
// and under Wayland when the compositor no longer shows it, but not an X11
// window that others cover: the X server tells that only to a client that
// asks (VisibilityNotify), and the toolkit does not ask.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>
#include <functional>

class QWindow;

class X11Covered : public QAbstractNativeEventFilter {
public:
  // Asks the X server to tell window's visibility, where the toolkit runs
  // on X11 and the window has its native handle; elsewhere the window is
  // never covered. changed runs after each change of Covered(), while the
  // toolkit handles the server's event (before the exposure that follows).
  X11Covered(QWindow& window, std::function<void()> changed);
  ~X11Covered() override;
  X11Covered(const X11Covered&) = delete;
  X11Covered& operator=(const X11Covered&) = delete;

  bool Covered() const { return FCovered; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
  std::uint32_t FWindow = 0; // the X window; 0: not watched
  std::function<void()> FChanged;
  bool FCovered = false;
};
