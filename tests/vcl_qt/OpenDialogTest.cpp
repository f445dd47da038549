// SPDX-License-Identifier: GPL-3.0-or-later
// The open-file dialog: its filter lists files regardless of the case of
// their names, and Execute reports the file chosen or a cancel.
#include "OpenDialog.h"
#include "Translations.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
  // Never hang: after 10 s, fail naming what is still open (the dialog, or a
  // box of its own in front of it), and cancel each of them.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] {
    for (int i = 0; i < 5; ++i) {
      auto* front = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!front)
        front = OpenFileDialog();
      if (!front)
        break;
      const auto* box = qobject_cast<QMessageBox*>(front);
      ADD_FAILURE() << "still open after 10 s: " << front->metaObject()->className() << " \""
                    << front->windowTitle().toStdString() << "\" "
                    << (box ? box->text().toStdString() : std::string());
      front->reject();
    }
  });
  limit.start(10000);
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
  QStringList mp3, wavs, shown;
  QString title, preselected;
  const bool chosen = ExecuteWith(open, [&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    // What the user sees: the box of choices. (selectedNameFilter() gives
    // its text on Qt 6.4 but the whole filter, patterns and all, on 6.8.)
    if (auto* choices = dialog.findChild<QComboBox*>("fileTypeCombo")) {
      preselected = choices->currentText();
      for (int i = 0; i < choices->count(); ++i)
        shown << choices->itemText(i);
    }
    mp3 = Listed(dialog, 3);
    dialog.selectNameFilter("Wavs (*.[wW][aA][vV])");
    wavs = Listed(dialog, 2);
    dialog.reject();
  });
  EXPECT_FALSE(chosen);
  EXPECT_EQ(title, "Open");
  EXPECT_EQ(preselected, "MP3");
  EXPECT_EQ(shown, QStringList({"MP3", "Wavs"})) << "the choices are shown by their names";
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
    dialog.selectNameFilter("Wavs (*.[wW][aA][vV])");
    // Typed into the name field, as a user does. (selectFile would leave the
    // field as it is once the field has the keyboard focus, which it gets as
    // the dialog becomes active, sooner or later after it shows; then Open
    // would not open.)
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(wanted);
    static_cast<QDialog&>(dialog).accept(); // as the Open button does
  }));
  EXPECT_EQ(open.FileName(), wanted);
  EXPECT_EQ(open.FilterIndex(), 2);

  EXPECT_FALSE(ExecuteWith(open, [](QFileDialog& dialog) { dialog.reject(); }));
  EXPECT_EQ(open.FileName(), wanted);
}

// The dialog in the user's language, from Qt's own translations. CTest runs
// this alone (vcl_qt.dialog_in_german), under LANG=de_DE.UTF-8 with a German
// locale made for the run.
TEST(OpenDialogInTheUsersLanguage, GermanReadsOeffnenAndAbbrechen) {
  LoadQtTranslations();
  Folder folder;
  TOpenDialog open(nullptr);
  open.SetFilter("MP3|*.MP3|Wavs|*.WAV");
  open.SetInitialDir(folder.dir.path());
  QString title, accept, reject;
  ExecuteWith(open, [&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
      if (QPushButton* button = buttons->button(QDialogButtonBox::Open))
        accept = button->text().remove(u'&');
      if (QPushButton* button = buttons->button(QDialogButtonBox::Cancel))
        reject = button->text().remove(u'&');
    }
    dialog.reject();
  });
  EXPECT_EQ(accept, "Öffnen");
  EXPECT_EQ(reject, "Abbrechen");
  EXPECT_EQ(title, "Öffnen");
}

TEST(OpenDialog, NameFiltersFromTheClassLibraryForm) {
  // Every letter in both cases, so that dialogs matching by case (GTK's)
  // list song.mp3 under "*.MP3".
  EXPECT_EQ(TOpenDialog::NameFilters("MP3|*.MP3|Wavs|*.WAV"),
            QStringList({"MP3 (*.[mM][pP]3)", "Wavs (*.[wW][aA][vV])"}));
  EXPECT_EQ(TOpenDialog::NameFilters("Audio|*.mp3;*.wav|All|*"),
            QStringList({"Audio (*.[mM][pP]3 *.[wW][aA][vV])", "All (*)"}));
  EXPECT_EQ(TOpenDialog::NameFilters("Sets|[a-c]?.Ö;[!x]*;[]]1;[x"),
            QStringList({"Sets ([a-cA-C]?.[öÖ] [!xX]* []]]1 [[xX])"}));
  EXPECT_EQ(TOpenDialog::NameFilters(""), QStringList());
  EXPECT_EQ(TOpenDialog::NameFilters("Dangling"), QStringList()); // a name without patterns
}

} // namespace
