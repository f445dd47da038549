// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for playing: a Qt 6 window of the player's size that wakes every
// 40 ms and repaints one pixel, the least a meter ticking at 25 Hz can cost
// through the toolkit. playback-cost.py builds it and measures it beside the
// player.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Tick : public QWidget {
public:
  Tick() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("tick-floor"));
    resize(186, 99);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      FOn = !FOn;
      update(0, 0, 1, 1);
    });
    FTimer.start(40);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), FOn ? Qt::green : Qt::black);
  }

private:
  QTimer FTimer;
  bool FOn = false;
};

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Tick tick;
  tick.show();
  return app.exec();
}
