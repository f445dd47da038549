// SPDX-License-Identifier: GPL-3.0-or-later
// The step of the toolkit's message handler that ends the process once Qt
// has said that its connection to the Wayland compositor broke, and notes
// that Qt has said so of its connection to the X server.
#include "DisplayLoss.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdlib>

#include <unistd.h>

namespace {

std::atomic<bool> gOn{false};
std::atomic<bool> gXLost{false};

// Qt's Wayland lines before its _exit: "The Wayland connection broke. Did the
// Wayland compositor die?", the same "broke during blocking read event", and
// "The Wayland connection experienced a fatal error: ...". Only the first is
// followed by a reconnect, where the user asked for one.
bool EndsTheProcess(const QString& message) {
  if (!message.startsWith(QLatin1String("The Wayland connection ")))
    return false;
  return !(qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT") &&
           message ==
               QLatin1String("The Wayland connection broke. Did the Wayland compositor die?"));
}

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

} // namespace

void ActOnDisplayLoss(const QString& message) {
  if (!gOn.load())
    return;
  // The X11 plugin's line: "The X11 connection broke (error N). Did the X11
  // server die?"; the plugin itself ends what it ends.
  if (message.startsWith(QLatin1String("The X11 connection broke")))
    gXLost.store(true);
  if (!EndsTheProcess(message))
    return;
  if (OnGuiThread())
    std::exit(EXIT_FAILURE);
  _exit(EXIT_FAILURE);
}

void EndOnLostDisplayConnection() {
  gOn.store(true);
}

bool XConnectionLost() {
  return gXLost.load();
}
