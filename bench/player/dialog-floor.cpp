// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for start-up: a Qt 6 program that only shows a file dialog, the
// player's choices in it. playback-cost.py builds it and times it beside the
// player.
#include <QApplication>
#include <QFileDialog>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFileDialog::getOpenFileName(nullptr, "Open", QString(), "MP3 (*.MP3);;Wavs (*.WAV)");
  return 0;
}
