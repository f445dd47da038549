// SPDX-License-Identifier: GPL-3.0-or-later
// TOpenDialog over QFileDialog.
#include "OpenDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

QStringList TOpenDialog::NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
  }
  return filters;
}

std::string TOpenDialog::FileNameOnDisk() const {
  return QFile::encodeName(FFileName).toStdString();
}

bool TOpenDialog::Execute() {
  // No parent: the dialog may come up before any window of the program is shown.
  QFileDialog dialog(nullptr, FTitle);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Files on Linux are mostly named in lower case; "*.MP3" must list song.mp3.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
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
  const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
  if (index >= 0)
    FFilterIndex = int(index) + 1;
  return true;
}
