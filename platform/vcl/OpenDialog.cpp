// SPDX-License-Identifier: GPL-3.0-or-later
// TOpenDialog over QFileDialog.
#include "OpenDialog.h"

#include "HomeFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

namespace {

// The pattern with each letter standing for both of its cases: "*.MP3" gives
// "*.[mM][pP]3", and a set gets the other case of its letters: "[!a-c]" gives
// "[!a-cA-C]".
QString CaseFree(const QString& pattern) {
  const auto other = [](QChar c) { return c == c.toLower() ? c.toUpper() : c.toLower(); };
  QString free;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    const qsizetype end = c == u'[' ? pattern.indexOf(u']', i + 2) : -1; // "[]]" holds a ']'
    if (end > 0) {
      const QString set = pattern.mid(i + 1, end - i - 1);
      QString others = set.startsWith(u'!') ? set.mid(1) : set;
      for (QChar& member : others)
        member = other(member);
      free += u'[' + set + others + u']';
      i = end;
    } else if (c.toLower() != c.toUpper()) {
      free += u'[' + c.toLower() + c.toUpper() + u']';
    } else {
      free += c;
    }
  }
  return free;
}

} // namespace

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

QStringList TOpenDialog::NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
      pattern = CaseFree(pattern);
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
  }
  return filters;
}

std::string TOpenDialog::FileNameOnDisk() const {
  return QFile::encodeName(FFileName).toStdString();
}

bool TOpenDialog::Execute() {
  // The desktop's dialog keeps its recent files and bookmarks in the home
  // folder, and complains on standard error as soon as it is made where it
  // cannot; Qt's own keeps its state in memory when its settings file cannot
  // be written. (The dialog's option would come too late: the desktop's
  // dialog is made with the QFileDialog.)
  if (!HomeIsUsable())
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // No parent: the dialog may come up before any window of the program is shown.
  // The title is set here, not left to the dialog, so that the desktop's
  // dialogs read "Open" too (in the user's language) instead of nothing.
  QFileDialog dialog(nullptr, FTitle.isEmpty() ? QFileDialog::tr("Open") : FTitle);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The choices read as the filter names them ("MP3"), not with the patterns
  // that make them match regardless of case.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = NameFilters(FFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(FFilterIndex - 1, filters.first()));
  }
  if (!FInitialDir.isEmpty())
    dialog.setDirectory(FInitialDir);
  if (!FFileName.isEmpty())
    dialog.selectFile(FFileName);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty())
    return false;
  FFileName = chosen.first();
  // The choice comes back as shown ("MP3") from Qt 6.4's widget dialog, as
  // it was given ("MP3 (*.[mM][pP]3)") from 6.8's and the desktop's dialogs.
  const QString choice = dialog.selectedNameFilter();
  for (qsizetype i = 0; i < filters.size(); ++i)
    if (choice == filters[i] || choice == filters[i].section(QStringLiteral(" ("), 0, 0))
      FFilterIndex = int(i) + 1;
  return true;
}
