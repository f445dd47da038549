// SPDX-License-Identifier: GPL-3.0-or-later
// TPaintBox on a QWidget. The surface is presented at a whole number of
// device pixels per pixel, nearest neighbour, so the meter's one-pixel LEDs
// stay sharp on a scaled display (each pixel a 2x2 block at scale 2).
#include "PaintBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TPaintBox::TPaintBox(QWidget* owner) : QWidget(owner), Canvas(FSurface) {
  // Every paint covers all of what it is asked to paint, so nothing beneath
  // needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FSurface.OnChanged = [this] { SchedulePresent(); };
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
  FShown = QImage(FSurface.Width(), FSurface.Height(), QImage::Format_RGB32);
  FOnScreen.assign(FSurface.Pixels().begin(), FSurface.Pixels().end());
  resize(FSurface.Width(), FSurface.Height());
  update();
}

void TPaintBox::SchedulePresent() {
  // The meter copies twice a frame; one look after both is enough.
  if (FPresentPending)
    return;
  FPresentPending = true;
  QMetaObject::invokeMethod(
      this, [this] { Present(); }, Qt::QueuedConnection);
}

void TPaintBox::Present() {
  FPresentPending = false;
  // Repaint only the rectangle around the pixels that differ from the screen:
  // most of a meter frame is the same as the last one, and a frame at rest
  // costs no repaint at all.
  const int w = FSurface.Width(), h = FSurface.Height();
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const TColor* now = FSurface.Row(y);
    const TColor* shown = FOnScreen.data() + static_cast<std::size_t>(y) * w;
    if (std::equal(now, now + w, shown))
      continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < w; ++x)
      if (now[x] != shown[x]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  }
  if (bottom >= 0)
    update(QRect(left, top, right - left + 1, bottom - top + 1));
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  const int w = FSurface.Width(), h = FSurface.Height();
  const QRect area = event->rect() & QRect(0, 0, w, h);
  if (area.isEmpty())
    return;
  // TColor is 0x00BBGGRR; the image wants opaque 0xFFRRGGBB (a zero top byte
  // would turn transparent on a surface with alpha). Only the area painted is
  // converted; the rest of the image still holds what the screen shows.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const TColor* from = FSurface.Row(y);
    TColor* onScreen = FOnScreen.data() + static_cast<std::size_t>(y) * w;
    auto* to = reinterpret_cast<QRgb*>(FShown.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const TColor c = from[x];
      onScreen[x] = c;
      to[x] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
  }
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  if (ratio == 1.0) {
    painter.drawImage(area.topLeft(), FShown, area);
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
