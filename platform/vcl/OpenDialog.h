// SPDX-License-Identifier: GPL-3.0-or-later
// TOpenDialog: the modal open-file dialog. It is the desktop's own where the
// desktop offers one through Qt's platform integration (GNOME's through the
// GTK platform theme, Plasma's, the portal), and Qt's widget dialog elsewhere.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

class TOpenDialog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
  Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
  Q_PROPERTY(QString Title READ Title WRITE SetTitle)

public:
  explicit TOpenDialog(QObject* owner);

  // "Name|patterns|Name|patterns...": a choice per pair, patterns separated
  // by ';' ("Audio|*.mp3;*.wav"). Patterns match regardless of case.
  QString Filter() const { return FFilter; }
  void SetFilter(const QString& filter) { FFilter = filter; }
  // The choice shown first and, after Execute, the one last chosen; 1-based.
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int index) { FFilterIndex = index; }
  // The file to preselect and, after Execute, the file chosen (absolute).
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& name) { FFileName = name; }
  // FileName as its bytes on disk (in the locale's encoding of file names),
  // for libraries that open files by a zero-terminated 8-bit name.
  std::string FileNameOnDisk() const;
  // The folder shown first when FileName names none; empty: the current one.
  QString InitialDir() const { return FInitialDir; }
  void SetInitialDir(const QString& dir) { FInitialDir = dir; }
  // Window title; empty gives the dialog's own ("Open").
  QString Title() const { return FTitle; }
  void SetTitle(const QString& title) { FTitle = title; }

  // Shows the dialog and waits for the user. True with FileName set when a
  // file was chosen, false (FileName unchanged) when the dialog was cancelled.
  bool Execute();

  // The dialog's choices for Filter, as Qt name filters whose patterns match
  // regardless of case, for every kind of dialog (GTK's match by case):
  // "MP3|*.MP3" gives "MP3 (*.[mM][pP]3)".
  static QStringList NameFilters(const QString& filter);

private:
  QString FFilter;
  int FFilterIndex = 1;
  QString FFileName;
  QString FInitialDir;
  QString FTitle;
};
