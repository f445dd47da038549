// SPDX-License-Identifier: GPL-3.0-or-later
// The one message handler in front of Qt's own, and its steps in order.
#include "ToolkitMessages.h"

#include "DisplayLoss.h"
#include "OneLine.h"
#include "ToolkitStart.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <iterator>
#include <mutex>

namespace {

QtMessageHandler gQtHandler = nullptr; // Qt's default handler, which formats and writes
std::once_flag gInstalled;
std::atomic<bool> gDropping{false};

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

// A step of the handler: true when it takes the message, so that no later
// step sees it.
using Step = bool (*)(QtMsgType type, const QMessageLogContext& context, const QString& message);

bool Dropped(QtMsgType, const QMessageLogContext&, const QString&) {
  return gDropping.load();
}

// Qt's Wayland plugin warns when a compositor sends an event that does not
// fit what it knows (a keyboard leaving a surface it never entered, say),
// ignores the event and goes on; the warning ends by blaming the compositor.
// Newer compositors send such events in normal use.
bool BlamesTheCompositor(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  return type == QtWarningMsg && context.category &&
         qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
         message.contains(QLatin1String("most likely a compositor bug"));
}

bool SaidOnce(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QString line = Escaped(message);
  // Held while Qt's handler writes, so a second thread with the same message
  // sees it as said.
  const std::lock_guard lock(gSaid->mutex);
  if (line != gSaid->last || type == QtFatalMsg) {
    gSaid->last = line;
    gQtHandler(type, context, line);
  }
  return false;
}

bool ActedOnDisplayLoss(QtMsgType, const QMessageLogContext&, const QString& message) {
  ActOnDisplayLoss(message);
  return false;
}

// The steps, in the order ToolkitMessages.h lists them.
constexpr Step kSteps[] = {HeldWhileStarting, Dropped, BlamesTheCompositor, SaidOnce,
                           ActedOnDisplayLoss};

void RunSteps(const Step* from, QtMsgType type, const QMessageLogContext& context,
              const QString& message) {
  for (const Step* step = from; step != std::end(kSteps); ++step)
    if ((*step)(type, context, message))
      return;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  RunSteps(std::begin(kSteps), type, context, message);
}

void Install() {
  std::call_once(gInstalled, [] { gQtHandler = qInstallMessageHandler(Handle); });
}

} // namespace

void SayToolkitMessagesOnce() {
  Install();
}

void DropToolkitMessages() {
  gDropping.store(true);
  Install();
}

void SayToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  RunSteps(std::begin(kSteps) + 1, type, context, message);
}
