// SPDX-License-Identifier: GPL-3.0-or-later
// TTimer over a precise QTimer: a 40 ms interval stays 40 ms, not the 5 %
// slack of Qt's default coarse timers.
#include "Timer.h"

#include "TickHold.h"

#include <cmath>

namespace {

// Held ticks further back than this are dropped, as a timer that fires late
// drops the ticks it missed: the sound they would ask for is no longer kept.
constexpr auto kLongestHeld = std::chrono::milliseconds(2 * TickHold::kWakeMs);

} // namespace

TTimer::TTimer(QObject* owner) : QObject(owner) {
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, [this] { Fire(); });
  TickHold::Add(*this);
}

TTimer::~TTimer() {
  TickHold::Remove(*this);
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
  FDue.reset();
  FHeld = false;
  FTimer.setSingleShot(false);
  if (Runs())
    FTimer.start(FInterval);
  else
    FTimer.stop();
}

void TTimer::Fire() {
  if (FDue) {
    // The first tick after a hold ran on the held pace; from here on the
    // toolkit's timer keeps it.
    FDue.reset();
    FTimer.setSingleShot(false);
    FTimer.start(FInterval);
  }
  if (FOnTimer)
    FOnTimer();
}

void TTimer::Hold() {
  if (FHeld || !Runs())
    return;
  if (!FDue)
    FDue = Clock::now() + std::chrono::milliseconds(std::max(0, FTimer.remainingTime()));
  FTimer.stop();
  FHeld = true;
}

void TTimer::HandOn() {
  if (!FHeld)
    return;
  FHeld = false;
  const auto interval = std::chrono::milliseconds(FInterval);
  const auto now = Clock::now();
  if (now - *FDue > kLongestHeld)
    *FDue += (now - kLongestHeld - *FDue) / interval * interval + interval;
  while (*FDue <= now) {
    const auto due = *FDue;
    *FDue += interval;
    {
      const TickMoment::Scope at(due);
      if (FOnTimer)
        FOnTimer();
    }
    // The handler may have stopped or changed the timer, or a new hold
    // begun: then that holds.
    if (!FDue || FHeld || !Runs())
      return;
  }
  const auto wait = std::chrono::duration<double, std::milli>(*FDue - now).count();
  FTimer.setSingleShot(true);
  FTimer.start(static_cast<int>(std::ceil(wait)));
}
