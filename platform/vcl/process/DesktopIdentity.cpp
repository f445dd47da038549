// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop id on the toolkit's application object, and on GTK's windows.
#include "DesktopIdentity.h"

#include "GtkInProcess.h"
#include "ProgramIdentity.h"

#include <QApplication>
#include <QIcon>

namespace {

// GTK's dialog, where the platform theme shows it, is a window of GTK's own:
// GTK names it after the program name it got from the process's command line,
// its X11 class that name capitalised. Its X11 instance stays
// the program's name, as on the toolkit's windows; its class and its Wayland
// app id (GTK's program name there) become the desktop id.
void NameGtkWindows(const char* id) {
  using SetFn = void (*)(const char*);
  const auto setProgramName = reinterpret_cast<SetFn>(GtkSymbol("g_set_prgname"));
  const auto setProgramClass = reinterpret_cast<SetFn>(GtkSymbol("gdk_set_program_class"));
  if (!setProgramName || !setProgramClass)
    return;
  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  setProgramName(wayland ? id : ProgramName().c_str());
  setProgramClass(id);
}

} // namespace

void ApplyDesktopIdentity() {
  if (ProgramDesktopId().empty())
    return;
  const QString id = QString::fromStdString(ProgramDesktopId());
  // The Wayland plugin sends this as the window's app id.
  QGuiApplication::setDesktopFileName(id);
  // The X11 plugin takes the class of WM_CLASS from the application name
  // (the instance stays the program's name).
  QCoreApplication::setApplicationName(id);
  QApplication::setWindowIcon(
      QIcon::fromTheme(id, QIcon(QStringLiteral(":/icons/%1.svg").arg(id))));
  NameGtkWindows(ProgramDesktopId().c_str());
}
