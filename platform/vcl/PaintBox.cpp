// TPaintBox on a QWidget. The surface is presented at a whole number of
// device pixels per pixel, nearest neighbour, so the meter's one-pixel LEDs
// stay sharp on a scaled display (each pixel a 2x2 block at scale 2).
#include "PaintBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
  // TColor is 0x00BBGGRR; the image wants opaque 0xFFRRGGBB (a zero top byte
  // would turn transparent on a surface with alpha).
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const TColor* from = FSurface.Row(y);
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x)
      to[x] = qRgb(int(from[x] & 0xFF), int((from[x] >> 8) & 0xFF), int((from[x] >> 16) & 0xFF));
  }
  const qreal ratio = devicePixelRatioF();
  const int scale = std::max(1, int(std::floor(ratio + 1e-6))); // device pixels per pixel
  if (scale > 1)
    image = image.scaled(w * scale, h * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // Drawn at one image pixel per device pixel.
  image.setDevicePixelRatio(ratio);
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), image);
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
