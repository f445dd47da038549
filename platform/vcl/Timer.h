// SPDX-License-Identifier: GPL-3.0-or-later
// TTimer: a periodic event on the GUI thread. While nothing the program
// draws can be seen, its ticks are held and handed on late, in order, each
// under its own moment (TickHold.h, TickMoment.h).
#pragma once

#include "NotifyEvent.h"
#include "TickMoment.h"

#include <QObject>
#include <QTimer>

#include <optional>

class TTimer : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
  Q_PROPERTY(TNotifyEvent OnTimer READ OnTimer WRITE SetOnTimer)

public:
  explicit TTimer(QObject* owner);
  ~TTimer() override;

  // The timer runs while it is enabled, its interval is above 0 and it has
  // an OnTimer handler; any change starts a new full interval.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  int Interval() const { return FInterval; }
  void SetInterval(int milliseconds);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& handler);

  // For the tick hold. Hold: no tick runs from now; the ones due are kept
  // track of. HandOn: runs every tick due by now that was held, oldest first,
  // each under its due time as the moment, and goes on from the next one due.
  void Hold();
  void HandOn();

private:
  using Clock = TickMoment::Clock;
  bool Runs() const { return FEnabled && FInterval > 0 && FOnTimer; }
  void Update();
  void Fire();

  QTimer FTimer;
  bool FEnabled = true;
  int FInterval = 1000; // milliseconds
  TNotifyEvent FOnTimer;
  // The next tick's due time, where it is known exactly: while held, and
  // from the end of a hold until that tick has run. Otherwise the toolkit's
  // timer keeps the pace.
  std::optional<Clock::time_point> FDue;
  bool FHeld = false;
};
