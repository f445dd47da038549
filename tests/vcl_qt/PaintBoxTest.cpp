// SPDX-License-Identifier: GPL-3.0-or-later
// The paint box: block copies onto its surface repaint it once, a paint
// presents the surface in whole device pixels, and what counts as a click.
#include "PaintBox.h"
#include "BitBlt.h"
#include "TestName.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <random>
#include <string>

namespace {

class PaintCounter : public QObject {
public:
  int Paints = 0;
  QRect LastArea; // of the latest paint, in paint box pixels

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++Paints;
      LastArea = static_cast<QPaintEvent*>(event)->rect();
    }
    return false;
  }
};

// Runs the event loop until done() holds or a second has passed. (A loop
// that waits, as the program's own does: the paint box presents when the
// loop has nothing else to do.)
template <class Done> bool ProcessUntil(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 1000) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

struct Shown {
  QWidget window;
  TPaintBox* box = new TPaintBox(&window);
  Shown() {
    window.resize(40, 30);
    box->SetLeft(2);
    box->SetTop(3);
    box->SetWidth(5);
    box->SetHeight(4);
    window.show();
  }
};

TEST(PaintBox, BlockCopiesRepaintOnceAndAPaintShowsEachPixelAsA2x2Block) {
  Shown s;
  PaintCounter counter;
  s.box->installEventFilter(&counter);
  ASSERT_TRUE(ProcessUntil([&] { return counter.Paints > 0; })) << "never painted";
  ASSERT_EQ(s.box->devicePixelRatioF(), 2.0);

  // A frame as the meter sends it: two copies of a raster onto the surface.
  Raster frame(5, 4);
  frame.SetPixel(0, 0, clRed);
  frame.SetPixel(4, 3, clGreen);
  frame.SetPixel(2, 1, clYellow);
  counter.Paints = 0;
  BitBlt(s.box->Canvas.Handle(), 0, 0, 5, 4, &frame, 0, 0, SRCCOPY);
  BitBlt(s.box->Canvas.Handle(), 0, 0, 5, 4, &frame, 0, 0, SRCCOPY);
  EXPECT_TRUE(ProcessUntil([&] { return counter.Paints > 0; })) << "a copy did not repaint";
  QApplication::processEvents();
  EXPECT_EQ(counter.Paints, 1);

  const QImage shown = s.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(10, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const TRgb c = ToRgb(frame.Pixel(x / 2, y / 2));
      const QColor want(c.Red, c.Green, c.Blue);
      EXPECT_EQ(shown.pixelColor(x, y).name().toStdString(), want.name().toStdString())
          << "device pixel " << x << "," << y;
    }
}

// Runs the event loop for a while, so that whatever a copy scheduled is
// painted and flushed to the window.
void Settle(int milliseconds = 30) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

QString Name(QRgb c) {
  return QColor(c).name();
}

// At every scale the tests run at (the whole suite at 2; ctest runs this one
// again at the others): each frame on screen is the surface, each pixel a
// block of the same whole number of device pixels, centred in the paint box
// on the owner's background, after any sequence of frames.
TEST(PaintBoxAtScale, ShowsEveryFrameExactlyInWholeDevicePixels) {
  // The scale asked for (VCL_TEST_SCALE, see main.cpp), the device pixel
  // ratio the window gets and the block each pixel becomes. Below 1 the
  // toolkit cannot paint, and the window stays at 1.
  struct Expected {
    double asked;
    qreal ratio;
    int block;
  };
  const Expected table[] = {{0.5, 1, 1},     {0.75, 1, 1},  {0.9, 1, 1},     {1, 1, 1},
                            {1.25, 1.25, 1}, {1.5, 1.5, 1}, {1.75, 1.75, 1}, {2, 2, 2},
                            {2.5, 2.5, 2},   {3, 3, 3}};
  QWidget window;
  // The player's paint box. (The offscreen platform grabs as many device
  // pixels as the window has logical ones, so the window is made large
  // enough for the paint box to lie inside that at every scale.)
  window.setGeometry(0, 0, 600, 300);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
  window.setPalette(palette);
  auto* box = new TPaintBox(&window);
  box->SetLeft(8);
  box->SetTop(8);
  box->SetWidth(169);
  box->SetHeight(81);
  window.show();
  Settle(100);
  const QByteArray askedText = qgetenv("VCL_TEST_SCALE");
  const double asked = askedText.isEmpty() ? 2.0 : askedText.toDouble();
  const auto row = std::find_if(std::begin(table), std::end(table), [&](const Expected& e) {
    return std::abs(e.asked - asked) < 1e-9;
  });
  ASSERT_NE(row, std::end(table)) << "no expectation for scale " << asked;
  const qreal ratio = window.devicePixelRatioF();
  ASSERT_NEAR(ratio, row->ratio, 1e-9) << "asked for " << asked;
  const int s = row->block;
  // The device pixels the paint box covers, and the frame centred in them.
  const int boxLeft = int(std::ceil(8 * ratio)), boxTop = boxLeft;
  const int boxRight = int(std::floor(177 * ratio)), boxBottom = int(std::floor(89 * ratio));
  const int frameLeft = boxLeft + (boxRight - boxLeft - 169 * s) / 2;
  const int frameTop = boxTop + (boxBottom - boxTop - 81 * s) / 2;

  std::minstd_rand random(7);
  const TColor colours[] = {clBlack, clGreen, clYellow, clRed, 0x00FFFFFFu};
  Raster frame(169, 81), background(169, 81);
  for (int n = 0; n < 40; ++n) {
    // Each frame changes a few rectangles of the last one (sometimes none,
    // sometimes a corner pixel, sometimes all of it) and reaches the paint
    // box as the meter's frames do: the background, then the frame.
    const int changes = n % 7 == 3 ? 0 : int(random() % 4) + 1;
    for (int k = 0; k < changes; ++k) {
      const TColor c = colours[random() % 5];
      const int x = int(random() % 169), y = int(random() % 81);
      const int w = n % 5 == 1 ? 1 : int(random() % 40) + 1,
                h = n % 5 == 1 ? 1 : int(random() % 30) + 1;
      for (int yy = y; yy < std::min(81, y + h); ++yy)
        for (int xx = x; xx < std::min(169, x + w); ++xx)
          frame.SetPixel(xx, yy, c);
    }
    if (n % 9 == 4)
      frame.SetPixel(n % 2 ? 0 : 168, n % 2 ? 0 : 80, colours[random() % 5]);
    if (n == 20)
      frame = Raster(169, 81);
    BitBlt(box->Canvas.Handle(), 0, 0, 169, 81, &background, 0, 0, SRCCOPY);
    BitBlt(box->Canvas.Handle(), 0, 0, 169, 81, &frame, 0, 0, SRCCOPY);
    Settle();

    const QImage shown =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(shown.width(), boxRight);
    ASSERT_GE(shown.height(), boxBottom);
    int wrong = 0;
    for (int y = boxTop; y < boxBottom; ++y)
      for (int x = boxLeft; x < boxRight; ++x) {
        const int fx = x - frameLeft, fy = y - frameTop;
        const bool inFrame = fx >= 0 && fy >= 0 && fx < 169 * s && fy < 81 * s;
        const TRgb c = inFrame ? ToRgb(frame.Pixel(fx / s, fy / s)) : TRgb{};
        const QRgb want =
            inFrame ? qRgb(c.Red, c.Green, c.Blue) : palette.color(QPalette::Window).rgb();
        const QRgb got = shown.pixel(x, y);
        if (got != want && ++wrong <= 5)
          ADD_FAILURE() << "scale " << ratio << ", frame " << n << ": device pixel " << x << ","
                        << y << " is " << Name(got).toStdString() << ", want "
                        << Name(want).toStdString();
      }
    ASSERT_EQ(wrong, 0) << "scale " << ratio << ", frame " << n;
  }
}

TEST(PaintBox, RepaintsOnlyWhatACopyChanged) {
  Shown s;
  PaintCounter counter;
  s.box->installEventFilter(&counter);
  ASSERT_TRUE(ProcessUntil([&] { return counter.Paints > 0; })) << "never painted";
  QApplication::processEvents();

  Raster frame(5, 4); // black, as the screen already is
  counter.Paints = 0;
  BitBlt(s.box->Canvas.Handle(), 0, 0, 5, 4, &frame, 0, 0, SRCCOPY);
  ProcessUntil([&] { return counter.Paints > 0; });
  EXPECT_EQ(counter.Paints, 0) << "a copy that changes nothing repaints nothing";

  frame.SetPixel(1, 2, clRed);
  frame.SetPixel(3, 1, clGreen);
  BitBlt(s.box->Canvas.Handle(), 0, 0, 5, 4, &frame, 0, 0, SRCCOPY);
  ASSERT_TRUE(ProcessUntil([&] { return counter.Paints > 0; })) << "a change did not repaint";
  EXPECT_EQ(counter.LastArea, QRect(1, 1, 3, 2)) << "the rectangle around the changed pixels";
  const QImage shown = s.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.pixelColor(2, 4).name().toStdString(), "#ff0000");
  EXPECT_EQ(shown.pixelColor(6, 2).name().toStdString(), "#008000");
}

TEST(PaintBox, PaintsNothingOfItsOwn) {
  Shown s;
  ProcessUntil([&] { return s.box->isVisible(); });
  s.box->Canvas.Brush.Color = clRed;
  s.box->Canvas.FillRect(Rect(0, 0, 5, 4)); // drawing without a copy schedules nothing
  s.box->repaint();
  const QImage shown = s.box->grab().toImage();
  EXPECT_EQ(shown.pixelColor(0, 0).name().toStdString(),
            "#ff0000"); // a paint shows the surface as it is
}

struct ClickCase {
  const char* what;
  Qt::MouseButton button;
  QPoint press;
  QPoint release;
  int clicks;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.what;
}

class PaintBoxClick : public testing::TestWithParam<ClickCase> {};

TEST_P(PaintBoxClick, IsALeftPressAndReleaseInside) {
  const ClickCase& c = GetParam();
  Shown s;
  int clicks = 0;
  s.box->SetOnClick([&] { ++clicks; });
  QMouseEvent press(QEvent::MouseButtonPress, c.press, s.box->mapToGlobal(c.press), c.button,
                    c.button, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, c.release, s.box->mapToGlobal(c.release),
                      c.button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(s.box, &press);
  QApplication::sendEvent(s.box, &release);
  EXPECT_EQ(clicks, c.clicks) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Presses, PaintBoxClick,
    testing::Values(ClickCase{"left inside", Qt::LeftButton, {1, 1}, {3, 2}, 1},
                    ClickCase{"left, released outside", Qt::LeftButton, {1, 1}, {9, 2}, 0},
                    ClickCase{"left, pressed outside", Qt::LeftButton, {-1, 1}, {1, 1}, 0},
                    ClickCase{"right inside", Qt::RightButton, {1, 1}, {1, 1}, 0}),
    [](const auto& case_info) { return TestName(case_info.param.what); });

} // namespace
