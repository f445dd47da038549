// SPDX-License-Identifier: GPL-3.0-or-later
// TTimer over a precise QTimer: a 40 ms interval stays 40 ms, not the 5 %
// slack of Qt's default coarse timers.
#include "Timer.h"

TTimer::TTimer(QObject* owner) : QObject(owner) {
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, [this] {
    if (FOnTimer)
      FOnTimer();
  });
}

void TTimer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Update();
}

void TTimer::SetInterval(int milliseconds) {
  FInterval = milliseconds;
  Update();
}

void TTimer::SetOnTimer(const TNotifyEvent& handler) {
  FOnTimer = handler;
  Update();
}

void TTimer::Update() {
  if (FEnabled && FInterval > 0 && FOnTimer)
    FTimer.start(FInterval);
  else
    FTimer.stop();
}
