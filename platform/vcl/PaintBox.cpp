// SPDX-License-Identifier: GPL-3.0-or-later
// TPaintBox on a QWidget. The surface is presented at a whole number of
// device pixels per pixel, nearest neighbour, so one-pixel detail stays
// sharp on a scaled display: each pixel a 2x2 block at scale 2, and at a
// fractional scale such as 1.5 the largest whole block that fits (1x1 there),
// centred in the paint box on its owner's background.
#include "PaintBox.h"
#include "BackingStoreCopy.h"
#include "TickHold.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The screen takes opaque 0xFFRRGGBB (a zero top byte would turn
// transparent on a surface with alpha).
QRgb ScreenColor(TColor c) {
  const TRgb rgb = ToRgb(c);
  return qRgb(rgb.Red, rgb.Green, rgb.Blue);
}

// Positions closer than this to a whole device pixel count as on it.
constexpr qreal kSlack = 1e-6;

} // namespace

TPaintBox::TPaintBox(QWidget* owner) : QWidget(owner), Canvas(FSurface) {
  // Every paint covers all of what it is asked to paint, so nothing beneath
  // needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FSurface.OnChanged = [this] { SchedulePresent(); };
  // A frame is presented when the event loop is about to wait: after the
  // timer handler that drew it, with no event of its own to post and so no
  // extra turn of the loop.
  const auto presentPending = [this] {
    if (FPresentPending)
      Present();
  };
  connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock,
          this, presentPending);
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

std::vector<QRect> TPaintBox::Sync(int scale) {
  // Brings FShown up to the surface: rows as shown are passed over at the
  // speed of a memory compare, and only the pixels that differ are converted
  // and written. Returns the surface pixels that changed (see kBandRows).
  const int w = FSurface.Width(), h = FSurface.Height();
  const std::span<const TColor> now = FSurface.Pixels();
  if (scale != FShownScale || FOnScreen.size() != now.size()) {
    FShown = QImage(w * scale, h * scale, QImage::Format_RGB32);
    FShownScale = scale;
    FOnScreen.assign(now.begin(), now.end());
    const ShownPixels shownPixels = ShownBits();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        SetShown(shownPixels, x, y, now[static_cast<std::size_t>(y * w + x)]);
    return {QRect(0, 0, w, h)};
  }
  // Looked up once: each lookup of the image's pixels checks whether they
  // are shared, and a frame changes hundreds of them.
  const ShownPixels shownPixels = ShownBits();
  std::vector<QRect> changed;
  FChangedColumns.resize(static_cast<std::size_t>(w));
  std::uint8_t* const columns = FChangedColumns.data();
  for (int band = 0; band < h; band += kBandRows) {
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = band; y < std::min(h, band + kBandRows); ++y) {
      const TColor* from = now.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      TColor* shown = FOnScreen.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      if (std::equal(from, from + w, shown))
        continue;
      if (top < 0) {
        top = y;
        std::memset(columns, 0, static_cast<std::size_t>(w));
      }
      bottom = y;
      for (int x = 0; x < w; ++x)
        if (from[x] != shown[x]) {
          shown[x] = from[x];
          SetShown(shownPixels, x, y, from[x]);
          columns[x] = 1;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    }
    if (top < 0)
      continue;
    // One allocation a frame, and none for a frame that changed nothing.
    if (changed.empty())
      changed.reserve(static_cast<std::size_t>(w));
    for (int x = left; x <= right;) {
      int end = x; // the run's last changed column
      for (int next = x + 1; next <= right && next - end <= kGapPixels + 1; ++next)
        if (columns[next])
          end = next;
      changed.emplace_back(x, top, end - x + 1, bottom - top + 1);
      x = end + 1;
      while (x <= right && !columns[x])
        ++x;
    }
  }
  return changed;
}

TPaintBox::ShownPixels TPaintBox::ShownBits() {
  return {FShown.bits(), FShown.bytesPerLine()};
}

void TPaintBox::SetShown(const ShownPixels& shown, int x, int y, TColor color) const {
  const QRgb c = ScreenColor(color);
  const int s = FShownScale;
  for (int dy = 0; dy < s; ++dy) {
    auto* block = reinterpret_cast<QRgb*>(shown.Bits + (y * s + dy) * shown.BytesPerLine) + x * s;
    std::fill(block, block + s, c);
  }
}

void TPaintBox::SchedulePresent() {
  // A picture may arrive in several copies; one look after all of them is
  // enough, once the event loop has nothing left to do (see the constructor).
  FPresentPending = true;
}

void TPaintBox::Present() {
  FPresentPending = false;
  // A window nobody can see (minimised, unmapped, covered by others, or
  // hidden by the compositor) is shown nothing: the surface keeps every
  // frame drawn, and the paint that follows the window's next exposure shows
  // it as it is then. One repaint asked for now, which the toolkit holds
  // until that exposure, is all it takes.
  // Nor does it tick at the timers' pace: their ticks are held and handed on
  // once a second, or as soon as the window is seen again (TickHold.h).
  if (!Seen()) {
    TickHold::Begin();
    if (!FHeldBack) {
      FHeldBack = true;
      update();
    }
    return;
  }
  // Seen: what the held ticks draw is in the frame shown now.
  TickHold::End();
  FHeldBack = false;
  AskForFrameCallback(*window()->windowHandle());
  // Repaint only the pixels that differ from the screen: a frame of a moving
  // picture is mostly the same as the last one, and one at rest costs no
  // repaint at all.
  const qreal ratio = devicePixelRatioF();
  const QPointF origin = QPointF(mapTo(window(), QPoint(0, 0))) * ratio;
  const Placement at = Place(ratio, origin.x(), origin.y());
  const std::vector<QRect> changed = Sync(at.Scale);
  if (changed.empty())
    return;
  // At one device pixel per pixel the changed rows can skip the paint event
  // (see BackingStoreCopy.cpp); elsewhere, or where that declines, repaint.
  if (CopyToBackingStore(*this, FShown, changed, FPut.get()))
    return;
  // The changed blocks in device pixels, then the paint box pixels that cover
  // them, at a fractional scale one more each side for the rounding between
  // the two.
  const int margin = ratio == std::floor(ratio) ? 0 : 1;
  QRegion area;
  for (const QRect& part : changed) {
    const QRectF device(at.Frame.x() + part.x() * at.Scale - origin.x(),
                        at.Frame.y() + part.y() * at.Scale - origin.y(), part.width() * at.Scale,
                        part.height() * at.Scale);
    const int left = int(std::floor(device.left() / ratio)) - margin;
    const int top = int(std::floor(device.top() / ratio)) - margin;
    const int right = int(std::ceil(device.right() / ratio)) + margin;
    const int bottom = int(std::ceil(device.bottom() / ratio)) + margin;
    area += QRect(left, top, right - left, bottom - top) & rect();
  }
  update(area);
}

bool TPaintBox::Seen() {
  QWindow* handle = window()->windowHandle();
  if (!handle || !handle->isExposed() || !isVisible())
    return false;
  if (!FCovered) {
    // Uncovered, the window shows at once what the surface holds, before
    // the server's exposure flushes the toolkit's copy of it.
    FCovered = std::make_unique<X11Covered>(*handle, [this] {
      if (FHeldBack && !FCovered->Covered())
        Present();
    });
    FPut = X11ImagePut::For(*handle);
  }
  return !FCovered->Covered();
}

void TPaintBox::AskForFrameCallback(QWindow& handle) {
  if (!FOnWayland)
    FOnWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  if (!*FOnWayland || (FSinceFrameAsked.isValid() && !FSinceFrameAsked.hasExpired(kFrameAskMs)))
    return;
  FSinceFrameAsked.start();
  handle.requestUpdate();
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
  if (!Sync(at.Scale).empty())
    update();
  // From here on the painter's unit is one device pixel, from the device
  // position of the paint box's corner.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  const QPointF corner = -origin;
  // At a fractional scale the frame leaves an edge: the owner's background,
  // out to every device pixel the paint box touches. Those it covers only in
  // part are its own too: the owner leaves all of the paint box's area to it,
  // and a pixel nobody paints shows whatever the backing store held before.
  const QRect touched = QRectF(origin, QSizeF(size()) * ratio).toAlignedRect();
  for (const QRect& edge : QRegion(touched) - QRegion(at.Frame))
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
