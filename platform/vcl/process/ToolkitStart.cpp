// SPDX-License-Identifier: GPL-3.0-or-later
// The step of the toolkit's message handler that holds its messages while it
// starts and answers its failure to find a display.
#include "ToolkitStart.h"

#include "SayFailure.h"
#include "ToolkitMessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

struct HeldMessage {
  QtMsgType Type;
  QByteArray File, Function, Category; // the context's, which points into them
  int Line;
  QString Text;
};

struct Held {
  std::mutex mutex; // guards starting and messages
  bool starting = false;
  std::vector<HeldMessage> messages;
};
// Never destroyed: the toolkit may still speak while the process exits.
Held* const gHeld = new Held();

void SayHeld(const HeldMessage& m) {
  const QMessageLogContext context(m.File.isNull() ? nullptr : m.File.constData(), m.Line,
                                   m.Function.isNull() ? nullptr : m.Function.constData(),
                                   m.Category.isNull() ? nullptr : m.Category.constData());
  SayToolkitMessage(m.Type, context, m.Text);
}

// "DISPLAY=':987'" or "DISPLAY not set".
QString Tried(const char* name) {
  if (!qEnvironmentVariableIsSet(name))
    return QStringLiteral("%1 not set").arg(QLatin1String(name));
  return QStringLiteral("%1='%2'").arg(QLatin1String(name), qEnvironmentVariable(name));
}

QString NoDisplayLine() {
  const QString name = QString::fromStdString(ProgramName());
  if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
    return name + QStringLiteral(": no display to open the window on: "
                                 "neither DISPLAY nor WAYLAND_DISPLAY is set");
  QString line = name + QStringLiteral(": cannot connect to the display (%1, %2")
                            .arg(Tried("DISPLAY"), Tried("WAYLAND_DISPLAY"));
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    line += QStringLiteral(", ") + Tried("QT_QPA_PLATFORM");
  return line + QLatin1Char(')');
}

// Qt's last word when no platform plugin could be started: "This application
// failed to start because no Qt platform plugin could be initialized. ..."
bool NoPlatform(QtMsgType type, const QString& text) {
  return type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be"));
}

} // namespace

bool HeldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::lock_guard lock(gHeld->mutex);
  if (!gHeld->starting)
    return false;
  if (NoPlatform(type, text)) {
    SayToolkitMessage(QtCriticalMsg, QMessageLogContext(), NoDisplayLine());
    // Inside the toolkit's start: nothing may be torn down, and nothing needs to be.
    _exit(EXIT_FAILURE);
  }
  gHeld->messages.push_back({type, QByteArray(context.file), QByteArray(context.function),
                             QByteArray(context.category), context.line, text});
  if (type != QtFatalMsg)
    return true;
  // Another failure: said as the toolkit said it, before it ends the process.
  for (const HeldMessage& m : gHeld->messages)
    SayHeld(m);
  gHeld->messages.clear();
  return true;
}

void HoldToolkitMessagesWhileStarting() {
  const std::lock_guard lock(gHeld->mutex);
  gHeld->starting = true;
}

void ToolkitStarted() {
  const std::lock_guard lock(gHeld->mutex);
  gHeld->starting = false;
  for (const HeldMessage& m : gHeld->messages)
    SayHeld(m);
  gHeld->messages.clear();
}
