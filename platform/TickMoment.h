// SPDX-License-Identifier: GPL-3.0-or-later
// The moment the work at hand stands for, on the thread doing it: now,
// except while a timer hands on ticks it held back, when it is each tick's
// own due time (TickHold.h). What a tick asks the audio library for, the
// sound heard "now", is then what it would have found on time.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace TickMoment {

using Clock = std::chrono::steady_clock;

namespace Detail {
inline thread_local std::optional<Clock::time_point> Current;
} // namespace Detail

inline Clock::time_point Now() {
  return Detail::Current ? *Detail::Current : Clock::now();
}

// How long ago the moment was, by the clock now: zero outside a late tick.
inline Clock::duration Lag() {
  if (!Detail::Current)
    return Clock::duration::zero();
  return std::max(Clock::duration::zero(), Clock::now() - *Detail::Current);
}

// The moment is at, on this thread, until the scope ends.
class Scope {
public:
  explicit Scope(Clock::time_point at) : FSaved(Detail::Current) { Detail::Current = at; }
  ~Scope() { Detail::Current = FSaved; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

private:
  std::optional<Clock::time_point> FSaved;
};

} // namespace TickMoment
