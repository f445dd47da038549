// SPDX-License-Identifier: GPL-3.0-or-later
// The one message handler in front of Qt's own, and its steps in order.
#include "ToolkitMessages.h"

#include "DisplayLoss.h"
#include "OneLine.h"
#include "ToolkitStart.h"

#include <QString>
#include <QtGlobal>

#include <mutex>

namespace {

QtMessageHandler gQtHandler = nullptr; // Qt's default handler, which formats and writes

struct Said {
  std::mutex mutex; // guards last; held while a line is written
  QString last;     // the last message said, escaped
};
// Never destroyed: the toolkit may still speak while the process exits.
Said* const gSaid = new Said();

// Qt's messages are UTF-16; the rule is written for UTF-8 bytes.
QString Escaped(const QString& message) {
  return QString::fromStdString(OneLine(message.toStdString()));
}

void SayOnce(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QString line = Escaped(message);
  // Held while Qt's handler writes, so a second thread with the same message
  // sees it as said.
  const std::lock_guard lock(gSaid->mutex);
  if (line == gSaid->last && type != QtFatalMsg)
    return;
  gSaid->last = line;
  gQtHandler(type, context, line);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (HeldWhileStarting(type, context, message))
    return;
  SayToolkitMessage(type, context, message);
}

} // namespace

void SayToolkitMessagesOnce() {
  if (!gQtHandler)
    gQtHandler = qInstallMessageHandler(Handle);
}

void SayToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  SayOnce(type, context, message);
  ActOnDisplayLoss(message);
}
