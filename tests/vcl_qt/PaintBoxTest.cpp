// SPDX-License-Identifier: GPL-3.0-or-later
// The paint box: block copies onto its surface repaint it once, a paint
// presents the surface in whole device pixels, and what counts as a click.
#include "PaintBox.h"
#include "BitBlt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cctype>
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

// Processes events until done() holds or a second has passed.
template <class Done> bool ProcessUntil(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 1000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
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
      const TColor c = frame.Pixel(x / 2, y / 2);
      const QColor want(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
      EXPECT_EQ(shown.pixelColor(x, y).name().toStdString(), want.name().toStdString())
          << "device pixel " << x << "," << y;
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
    [](const testing::TestParamInfo<ClickCase>& case_info) {
      std::string name = case_info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      return name;
    });

} // namespace
