// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop id on the toolkit's application object.
#include "DesktopIdentity.h"

#include "DesktopId.h"

#include <QApplication>
#include <QIcon>

void ApplyDesktopIdentity() {
  const QString id = QString::fromLatin1(kDesktopId);
  // The Wayland plugin sends this as the window's app id.
  QGuiApplication::setDesktopFileName(id);
  // The X11 plugin takes the class of WM_CLASS from the application name
  // (the instance stays the program's name, "spectrum").
  QCoreApplication::setApplicationName(id);
  QApplication::setWindowIcon(
      QIcon::fromTheme(id, QIcon(QStringLiteral(":/icons/%1.svg").arg(id))));
}
