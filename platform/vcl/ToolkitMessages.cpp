// SPDX-License-Identifier: GPL-3.0-or-later
// A message handler in front of Qt's own.
#include "ToolkitMessages.h"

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

// Control characters (C0 and DEL) as C escapes.
QString Escaped(const QString& message) {
  QString line;
  line.reserve(message.size());
  for (const QChar c : message) {
    const char16_t u = c.unicode();
    if (u >= 0x20 && u != 0x7F) {
      line += c;
    } else if (u == u'\n') {
      line += QLatin1String("\\n");
    } else if (u == u'\t') {
      line += QLatin1String("\\t");
    } else if (u == u'\r') {
      line += QLatin1String("\\r");
    } else {
      line += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
    }
  }
  return line;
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

} // namespace

void SayToolkitMessagesOnce() {
  if (!gQtHandler)
    gQtHandler = qInstallMessageHandler(SayOnce);
}
