// SPDX-License-Identifier: GPL-3.0-or-later
// The tick hold: held ticks are handed on late, in order, each under its own
// due time as the moment, before any other event is handled, and at the
// hold's own wake-up when nothing else comes; the pace goes on unbroken.
#include "TickHold.h"
#include "Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = TickMoment::Clock;
using std::chrono::milliseconds;

struct Tick {
  Clock::time_point moment; // what the tick stood for
  Clock::time_point ran;    // when it ran
  bool now;                 // it stood for now
};

struct Ticking {
  TTimer timer{nullptr};
  std::vector<Tick> ticks;
  Ticking() {
    timer.SetInterval(40);
    timer.SetOnTimer([this] {
      ticks.push_back(
          {TickMoment::Now(), Clock::now(), TickMoment::Lag() == Clock::duration::zero()});
    });
  }
  ~Ticking() { TickHold::End(); }
};

// Runs the event loop until done() holds or limitMs pass.
template <class Done> bool RunUntil(Done done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  return done();
}

// Each held tick a whole interval after the one before it, and none due
// later than when it ran.
void ExpectOnPace(const std::vector<Tick>& ticks, std::size_t from, std::size_t to) {
  for (std::size_t i = from + 1; i < to; ++i) {
    EXPECT_EQ(ticks[i].moment - ticks[i - 1].moment, milliseconds(40)) << "tick " << i;
    EXPECT_LE(ticks[i].moment, ticks[i].ran) << "tick " << i;
    EXPECT_FALSE(ticks[i].now) << "tick " << i;
  }
}

class Receiver : public QObject {
public:
  explicit Receiver(const std::vector<Tick>& ticks) : FTicks(ticks) {}
  std::size_t TicksSeen = 0;
  bool Got = false;

protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User)
      return QObject::event(event);
    Got = true;
    TicksSeen = FTicks.size();
    return true;
  }

private:
  const std::vector<Tick>& FTicks;
};

} // namespace

TEST(TickHold, AnEventFindsEveryHeldTickRunBeforeIt) {
  Ticking t;
  ASSERT_TRUE(RunUntil([&] { return t.ticks.size() >= 3; }, 2000));
  for (const Tick& tick : t.ticks)
    EXPECT_TRUE(tick.now) << "a tick on time stands for now";

  const std::size_t before = t.ticks.size();
  const auto held = Clock::now();
  TickHold::Begin();
  ASSERT_TRUE(TickHold::Holding());
  // Nothing runs while the thread does not turn its loop; then an event
  // comes, and the ticks due meanwhile run before it is handled.
  std::this_thread::sleep_for(milliseconds(300));
  Receiver receiver(t.ticks);
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  ASSERT_TRUE(RunUntil([&] { return receiver.Got; }, 2000));
  EXPECT_FALSE(TickHold::Holding());
  ASSERT_GE(receiver.TicksSeen, before + 6) << "the held ticks did not run first";
  // The toolkit tells the time left to the next tick in whole milliseconds.
  EXPECT_LE(t.ticks[before].moment, held + milliseconds(41)) << "the first held tick came late";
  EXPECT_GE(t.ticks[before].moment, held - milliseconds(40));
  ExpectOnPace(t.ticks, before, receiver.TicksSeen);
  EXPECT_GT(t.ticks[before].ran - t.ticks[before].moment, milliseconds(200))
      << "the first held tick stood for when it ran, not for when it was due";

  // After the hold the next tick stands for now again, and comes on the held
  // pace, not at once.
  const std::size_t handed = receiver.TicksSeen;
  ASSERT_TRUE(RunUntil([&] { return t.ticks.size() > handed; }, 2000));
  EXPECT_TRUE(t.ticks[handed].now);
  EXPECT_GE(t.ticks[handed].ran - t.ticks[handed - 1].moment, milliseconds(40));
}

TEST(TickHold, AHeldProgramWakesToHandItsTicksOn) {
  Ticking t;
  ASSERT_TRUE(RunUntil([&] { return !t.ticks.empty(); }, 2000));
  const std::size_t before = t.ticks.size();
  const auto held = Clock::now();
  TickHold::Begin();
  // Nothing but the hold's own wake-up comes: it hands on a second's ticks
  // at once, and holds no more.
  ASSERT_TRUE(RunUntil([&] { return t.ticks.size() >= before + 20; }, 3000));
  const std::size_t after = t.ticks.size();
  EXPECT_GE(t.ticks[before].ran - held, milliseconds(TickHold::kWakeMs - 100))
      << "the held ticks ran before the wake-up";
  EXPECT_LT(t.ticks[after - 1].ran - t.ticks[before].ran, milliseconds(40))
      << "the held ticks were not handed on at once";
  ExpectOnPace(t.ticks, before, after);
}
