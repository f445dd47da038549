// SPDX-License-Identifier: GPL-3.0-or-later
// Window keys as QShortcuts.
#include "KeyShortcut.h"

#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QWidget>

// Binds a key to an action through a QShortcut that is the window's child, with the window also as
// the connection's context.
void AddKeyShortcut(QWidget& window, const char* keys, std::function<void()> action) {
  auto* shortcut =
      new QShortcut(QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText), &window);
  QObject::connect(shortcut, &QShortcut::activated, &window, std::move(action));
}
