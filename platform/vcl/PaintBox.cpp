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
  // Every paint covers the whole box, so nothing beneath needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FSurface.OnChanged = [this] { update(); };
  Resize(105, 105);
}

void TPaintBox::SetWidth(int width) {
  Resize(width, FSurface.Height());
}

void TPaintBox::SetHeight(int height) {
  Resize(FSurface.Width(), height);
}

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
  if (FShown.size() != QSize(w, h))
    FShown = QImage(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const TColor* from = FSurface.Row(y);
    auto* to = reinterpret_cast<QRgb*>(FShown.scanLine(y));
    for (int x = 0; x < w; ++x)
      to[x] =
          0xFF000000u | ((from[x] & 0xFFu) << 16) | (from[x] & 0xFF00u) | ((from[x] >> 16) & 0xFFu);
  }
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  if (ratio == 1.0) {
    painter.drawImage(QPoint(0, 0), FShown);
    return;
  }
  const int scale = std::max(1, int(std::floor(ratio + 1e-6))); // device pixels per pixel
  QImage image = scale == 1 ? FShown.copy()
                            : FShown.scaled(w * scale, h * scale, Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation);
  // Drawn at one image pixel per device pixel; at a fractional scale that
  // leaves an edge, which gets the owner's background.
  image.setDevicePixelRatio(ratio);
  if (scale != ratio)
    painter.fillRect(rect(), palette().window());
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
