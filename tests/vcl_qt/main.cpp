// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the Qt layer's tests on Qt's offscreen platform at scale 2, so the
// paint box's presentation is checked on a HiDPI surface, or at the scale
// VCL_TEST_SCALE names (ctest runs the presentation tests at several).
#include "ScaleFloor.h"

#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray scale = qgetenv("VCL_TEST_SCALE");
  qputenv("QT_SCALE_FACTOR", scale.isEmpty() ? QByteArray("2") : scale);
  // As the program does: below 1 the toolkit paints at 1.
  KeepScaleAtLeastOne();
  qunsetenv("QT_QPA_PLATFORMTHEME");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
