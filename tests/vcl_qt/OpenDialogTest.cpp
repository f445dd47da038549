// SPDX-License-Identifier: GPL-3.0-or-later
// The open-file dialog: its filter lists files regardless of the case of
// their names, and Execute reports the file chosen or a cancel.
#include "OpenDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QFileDialog* OpenFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}

// The names the dialog lists in its folder view, sorted, once it has loaded.
QStringList Listed(QFileDialog& dialog, qsizetype expected) {
  auto* view = dialog.findChild<QListView*>("listView");
  QStringList names;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    names.clear();
    if (view && view->model()) {
      const QModelIndex root = view->rootIndex();
      for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    }
    if (names.size() == expected)
      break;
  }
  names.sort();
  return names;
}

// Runs Execute with act driving the dialog once it is up.
bool ExecuteWith(TOpenDialog& open, std::function<void(QFileDialog&)> act) {
  bool acted = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QFileDialog* dialog = OpenFileDialog(); dialog && !acted) {
      acted = true;
      act(*dialog);
    }
  });
  poll.start(10);
  QTimer::singleShot(10000, [] { // never hang: cancel whatever is still open
    if (QFileDialog* dialog = OpenFileDialog())
      dialog->reject();
  });
  const bool chosen = open.Execute();
  EXPECT_TRUE(acted) << "the dialog never came up";
  return chosen;
}

struct Folder {
  QTemporaryDir dir;
  Folder() {
    for (const char* name : {"song.mp3", "LOUD.MP3", "Mixed.Mp3", "a.wav", "B.WAV", "notes.txt"}) {
      QFile file(dir.filePath(name));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
};

TEST(OpenDialog, PatternsMatchRegardlessOfCaseAndTheFirstChoiceIsPreselected) {
  Folder folder;
  TOpenDialog open(nullptr);
  open.SetFilter("MP3|*.MP3|Wavs|*.WAV");
  open.SetInitialDir(folder.dir.path());
  QStringList mp3, wavs;
  QString title, preselected;
  const bool chosen = ExecuteWith(open, [&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    preselected = dialog.selectedNameFilter();
    mp3 = Listed(dialog, 3);
    dialog.selectNameFilter("Wavs (*.WAV)");
    wavs = Listed(dialog, 2);
    dialog.reject();
  });
  EXPECT_FALSE(chosen);
  EXPECT_EQ(title, "Open");
  EXPECT_EQ(preselected, "MP3 (*.MP3)");
  EXPECT_EQ(mp3, QStringList({"LOUD.MP3", "Mixed.Mp3", "song.mp3"}));
  EXPECT_EQ(wavs, QStringList({"B.WAV", "a.wav"}));
}

TEST(OpenDialog, ExecuteGivesTheChosenFileOrLeavesTheNameOnCancel) {
  Folder folder;
  TOpenDialog open(nullptr);
  open.SetFilter("MP3|*.MP3|Wavs|*.WAV");
  open.SetInitialDir(folder.dir.path());
  const QString wanted = QDir(folder.dir.path()).absoluteFilePath("a.wav");
  EXPECT_TRUE(ExecuteWith(open, [&](QFileDialog& dialog) {
    dialog.selectNameFilter("Wavs (*.WAV)");
    dialog.selectFile(wanted);
    static_cast<QDialog&>(dialog).accept(); // as the Open button does
  }));
  EXPECT_EQ(open.FileName(), wanted);
  EXPECT_EQ(open.FilterIndex(), 2);

  EXPECT_FALSE(ExecuteWith(open, [](QFileDialog& dialog) { dialog.reject(); }));
  EXPECT_EQ(open.FileName(), wanted);
}

TEST(OpenDialog, NameFiltersFromTheClassLibraryForm) {
  EXPECT_EQ(TOpenDialog::NameFilters("MP3|*.MP3|Wavs|*.WAV"),
            QStringList({"MP3 (*.MP3)", "Wavs (*.WAV)"}));
  EXPECT_EQ(TOpenDialog::NameFilters("Audio|*.mp3;*.wav|All|*"),
            QStringList({"Audio (*.mp3 *.wav)", "All (*)"}));
  EXPECT_EQ(TOpenDialog::NameFilters(""), QStringList());
  EXPECT_EQ(TOpenDialog::NameFilters("Dangling"), QStringList()); // a name without patterns
}

} // namespace
