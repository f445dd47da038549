// SPDX-License-Identifier: GPL-3.0-or-later
// TPaintBox on a QWidget. The surface is presented at a whole number of
// device pixels per pixel, nearest neighbour, so the meter's one-pixel LEDs
// stay sharp on a scaled display: each pixel a 2x2 block at scale 2, and at a
// fractional scale such as 1.5 the largest whole block that fits (1x1 there),
// centred in the paint box on its owner's background.
#include "PaintBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// TColor is 0x00BBGGRR; the screen takes opaque 0xFFRRGGBB (a zero top byte
// would turn transparent on a surface with alpha).
QRgb ScreenColor(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Positions closer than this to a whole device pixel count as on it.
constexpr qreal kSlack = 1e-6;

} // namespace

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
  FShownScale = 0;
  resize(FSurface.Width(), FSurface.Height());
  update();
}

TPaintBox::Placement TPaintBox::Place(qreal ratio, qreal originX, qreal originY) const {
  // originX/Y: the device position of the paint box's top-left corner, which
  // lies between device pixels at some fractional scales.
  Placement at;
  const int left = int(std::ceil(originX - kSlack)), top = int(std::ceil(originY - kSlack));
  const int right = int(std::floor(originX + width() * ratio + kSlack));
  const int bottom = int(std::floor(originY + height() * ratio + kSlack));
  at.Box = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
  const int w = FSurface.Width(), h = FSurface.Height();
  if (w > 0 && h > 0)
    at.Scale = std::max(1, std::min(at.Box.width() / w, at.Box.height() / h));
  at.Frame = QRect(at.Box.x() + (at.Box.width() - at.Scale * w) / 2,
                   at.Box.y() + (at.Box.height() - at.Scale * h) / 2, at.Scale * w, at.Scale * h);
  return at;
}

QRect TPaintBox::Sync(int scale) {
  // Brings FShown up to the surface in one pass that finds what differs and
  // converts it; returns the rectangle of surface pixels that changed.
  const int w = FSurface.Width(), h = FSurface.Height();
  if (scale != FShownScale) {
    FShown = QImage(w * scale, h * scale, QImage::Format_RGB32);
    FShown.fill(0u); // no screen colour is 0 (they are opaque): every pixel differs
    FShownScale = scale;
  }
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const TColor* now = FSurface.Row(y);
    auto* shown = reinterpret_cast<QRgb*>(FShown.scanLine(y * scale));
    bool rowChanged = false;
    for (int x = 0; x < w; ++x) {
      const QRgb c = ScreenColor(now[x]);
      if (shown[x * scale] == c)
        continue;
      rowChanged = true;
      left = std::min(left, x);
      right = std::max(right, x);
      for (int dy = 0; dy < scale; ++dy) {
        auto* block = reinterpret_cast<QRgb*>(FShown.scanLine(y * scale + dy)) + x * scale;
        std::fill(block, block + scale, c);
      }
    }
    if (rowChanged) {
      top = std::min(top, y);
      bottom = y;
    }
  }
  return bottom < 0 ? QRect() : QRect(left, top, right - left + 1, bottom - top + 1);
}

void TPaintBox::SchedulePresent() {
  // The meter copies twice a frame; one look after both is enough.
  if (FPresentPending)
    return;
  FPresentPending = true;
  const auto present = [this] { Present(); };
  QMetaObject::invokeMethod(this, present, Qt::QueuedConnection);
}

void TPaintBox::Present() {
  FPresentPending = false;
  // Repaint only the rectangle around the pixels that differ from the screen:
  // most of a meter frame is the same as the last one, and a frame at rest
  // costs no repaint at all.
  const qreal ratio = devicePixelRatioF();
  const QPointF origin = QPointF(mapTo(window(), QPoint(0, 0))) * ratio;
  const Placement at = Place(ratio, origin.x(), origin.y());
  const QRect changed = Sync(at.Scale);
  if (changed.isEmpty())
    return;
  // The changed blocks in device pixels, then the paint box pixels that cover
  // them, at a fractional scale one more each side for the rounding between
  // the two.
  const QRectF device(at.Frame.x() + changed.x() * at.Scale - origin.x(),
                      at.Frame.y() + changed.y() * at.Scale - origin.y(),
                      changed.width() * at.Scale, changed.height() * at.Scale);
  const int margin = ratio == std::floor(ratio) ? 0 : 1;
  const int left = int(std::floor(device.left() / ratio)) - margin;
  const int top = int(std::floor(device.top() / ratio)) - margin;
  const int right = int(std::ceil(device.right() / ratio)) + margin;
  const int bottom = int(std::ceil(device.bottom() / ratio)) + margin;
  update(QRect(left, top, right - left, bottom - top) & rect());
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  // Where this paint lands in device pixels: the window's backing store, or
  // an image of the paint box alone when it is grabbed.
  const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
  const Placement at = Place(ratio, origin.x(), origin.y());
  // A paint shows the surface as it is, even drawing that no copy announced;
  // what that changed outside this paint is painted next.
  if (!Sync(at.Scale).isEmpty())
    update();
  // From here on the painter's unit is one device pixel, from the device
  // position of the paint box's corner.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  const QPointF corner = -origin;
  // At a fractional scale the frame leaves an edge: the owner's background.
  for (const QRect& edge : QRegion(at.Box) - QRegion(at.Frame))
    painter.fillRect(QRectF(edge).translated(corner), palette().window());
  painter.drawImage(QPointF(at.Frame.topLeft()) + corner, FShown);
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
