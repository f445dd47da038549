// SPDX-License-Identifier: GPL-3.0-or-later
// Scale factors below 1 are raised to 1 before the toolkit reads them; the
// others, and what is not a factor at all, stay as they are.
#include "ScaleFloor.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// Puts each value into its environment variable, runs KeepScaleAtLeastOne and compares what the
// variable then holds. The environment belongs to the whole process, so the values found at the
// start are kept aside while the rows overwrite them.
struct Factors {
  const char* variable;
  const char* given;
  const char* read;
};

TEST(ScaleFloor, RaisesOnlyFactorsBelowOne) {
  // Zero, negatives and words stay as given. In a list each entry is judged alone, and the factor
  // follows the last equals sign: a=b=0.5 becomes a=b=1.
  const Factors table[] = {
      {"QT_SCALE_FACTOR", "0.9", "1"},
      {"QT_SCALE_FACTOR", "0.5", "1"},
      {"QT_SCALE_FACTOR", "1.5", "1.5"},
      {"QT_SCALE_FACTOR", "1", "1"},
      {"QT_SCALE_FACTOR", "0", "0"},
      {"QT_SCALE_FACTOR", "-2", "-2"},
      {"QT_SCALE_FACTOR", "half", "half"},
      {"QT_SCREEN_SCALE_FACTORS", "0.75;2", "1;2"},
      {"QT_SCREEN_SCALE_FACTORS", "HDMI-1=0.8;DP-1=1.25", "HDMI-1=1;DP-1=1.25"},
      {"QT_SCREEN_SCALE_FACTORS", "a=b=0.5", "a=b=1"},
  };
  const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
  const QByteArray screens = qgetenv("QT_SCREEN_SCALE_FACTORS");
  for (const Factors& f : table) {
    // Clears both, so that no row sees the one before.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv(f.variable, f.given);
    KeepScaleAtLeastOne();
    EXPECT_EQ(qgetenv(f.variable).toStdString(), f.read) << f.variable << "=" << f.given;
  }
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  KeepScaleAtLeastOne();
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")) << "nothing set, nothing made";
  qputenv("QT_SCALE_FACTOR", scale);
  if (!screens.isEmpty())
    qputenv("QT_SCREEN_SCALE_FACTORS", screens);
}

} // namespace
