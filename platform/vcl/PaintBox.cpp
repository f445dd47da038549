// TPaintBox on a QWidget. The surface is presented at a whole number of
// device pixels per pixel, nearest neighbour, so the meter's one-pixel LEDs
// stay sharp on a scaled display (each pixel a 2x2 block at scale 2).
#include "PaintBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>

// A TColor 0x00BBGGRR lies in memory as the bytes R, G, B, 0 on a
// little-endian machine, which is QImage's RGBX8888 layout.
static_assert(std::endian::native == std::endian::little, "surface pixels need a little-endian CPU");

TPaintBox::TPaintBox(QWidget* owner) : QWidget(owner), Canvas(FSurface) {
  FSurface.OnChanged = [this] { update(); };
  Resize(105, 105);
}

void TPaintBox::SetWidth(int width) { Resize(width, FSurface.Height()); }

void TPaintBox::SetHeight(int height) { Resize(FSurface.Width(), height); }

void TPaintBox::Resize(int width, int height) {
  FSurface.Resize(width, height);
  resize(FSurface.Width(), FSurface.Height());
  update();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  const int w = FSurface.Width(), h = FSurface.Height();
  if (w == 0 || h == 0)
    return;
  const QImage image(reinterpret_cast<const uchar*>(FSurface.Pixels().data()), w, h,
                     w * int(sizeof(TColor)), QImage::Format_RGBX8888);
  const qreal ratio = devicePixelRatioF();
  QPainter painter(this);
  if (ratio == 1.0) {
    painter.drawImage(QPoint(0, 0), image);
    return;
  }
  const int scale = std::max(1, int(std::floor(ratio + 1e-6))); // device pixels per pixel
  QImage shown = scale == 1 ? image.copy()
                            : image.scaled(w * scale, h * scale, Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation);
  // Drawn at one image pixel per device pixel.
  shown.setDevicePixelRatio(ratio);
  painter.drawImage(QPointF(0, 0), shown);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    FPressed = rect().contains(event->position().toPoint());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const bool click = FPressed && rect().contains(event->position().toPoint());
  FPressed = false;
  if (click && FOnClick)
    FOnClick();
}
