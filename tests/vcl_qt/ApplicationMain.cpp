// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the application object's tests on Qt's offscreen platform; the
// application object starts the toolkit itself.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("QT_QPA_PLATFORMTHEME");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
