// SPDX-License-Identifier: GPL-3.0-or-later
// The tick hold: the timers' list, the wake-up, and the event filter that
// ends the hold before any other event is handled.
#include "TickHold.h"

#include "Timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

class Hold : public QObject {
public:
  Hold() {
    Wake.setSingleShot(true);
    connect(&Wake, &QTimer::timeout, this, [] { TickHold::End(); });
  }

  std::vector<TTimer*> Timers;
  bool On = false;
  QTimer Wake;

  // Every event of the thread passes the filter while the hold is on.
  void Start() {
    QCoreApplication::instance()->installEventFilter(this);
    Wake.start(TickHold::kWakeMs);
  }
  void Stop() {
    Wake.stop();
    if (QCoreApplication* application = QCoreApplication::instance())
      application->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // The wake-up ends the hold itself (it is its event being handled).
    if (On && object != &Wake)
      TickHold::End();
    return QObject::eventFilter(object, event);
  }
};

Hold* TheHold() {
  // Made with the first timer, on the GUI thread, and kept to the end of the
  // process like the application object.
  static Hold* hold = new Hold();
  return hold;
}

} // namespace

void TickHold::Add(TTimer& timer) {
  TheHold()->Timers.push_back(&timer);
}

void TickHold::Remove(TTimer& timer) {
  auto& timers = TheHold()->Timers;
  timers.erase(std::remove(timers.begin(), timers.end(), &timer), timers.end());
}

void TickHold::Begin() {
  Hold* hold = TheHold();
  if (hold->On || !QCoreApplication::instance())
    return;
  hold->On = true;
  for (TTimer* timer : hold->Timers)
    timer->Hold();
  hold->Start();
}

void TickHold::End() {
  Hold* hold = TheHold();
  if (!hold->On)
    return;
  hold->On = false;
  hold->Stop();
  // A copy: a handler may make or destroy timers.
  const std::vector<TTimer*> timers = hold->Timers;
  for (TTimer* timer : timers)
    if (std::find(hold->Timers.begin(), hold->Timers.end(), timer) != hold->Timers.end())
      timer->HandOn();
}

bool TickHold::Holding() {
  return TheHold()->On;
}
