// SPDX-License-Identifier: GPL-3.0-or-later
// TTimer: a periodic event on the GUI thread.
#pragma once

#include "NotifyEvent.h"

#include <QObject>
#include <QTimer>

class TTimer : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
  Q_PROPERTY(TNotifyEvent OnTimer READ OnTimer WRITE SetOnTimer)

public:
  explicit TTimer(QObject* owner);

  // The timer runs while it is enabled, its interval is above 0 and it has
  // an OnTimer handler; any change starts a new full interval.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  int Interval() const { return FInterval; }
  void SetInterval(int milliseconds);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& handler);

private:
  void Update();

  QTimer FTimer;
  bool FEnabled = true;
  int FInterval = 1000; // milliseconds
  TNotifyEvent FOnTimer;
};
