// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of 1 under the toolkit's scale factors.
#include "ScaleFloor.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace {

// A factor as the toolkit reads it, raised to 1 if it is below; anything that
// is not a positive number is left for the toolkit to judge.
QByteArray AtLeastOne(const QByteArray& factor) {
  bool ok = false;
  const double value = factor.trimmed().toDouble(&ok);
  return ok && value > 0.0 && value < 1.0 ? QByteArray("1") : factor;
}

} // namespace

void KeepScaleAtLeastOne() {
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
    qputenv("QT_SCALE_FACTOR", AtLeastOne(qgetenv("QT_SCALE_FACTOR")));
  if (!qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"))
    return;
  // "1.5;0.8" by screen order, or "HDMI-1=1.5;DP-1=0.8" by screen name.
  QList<QByteArray> screens = qgetenv("QT_SCREEN_SCALE_FACTORS").split(';');
  for (QByteArray& screen : screens) {
    const qsizetype equals = screen.lastIndexOf('=');
    screen = equals < 0 ? AtLeastOne(screen)
                        : screen.left(equals + 1) + AtLeastOne(screen.mid(equals + 1));
  }
  qputenv("QT_SCREEN_SCALE_FACTORS", screens.join(';'));
}
