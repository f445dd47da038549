// SPDX-License-Identifier: GPL-3.0-or-later
// The usual way to the screen is update(region): Qt posts a paint request,
// and on the next turn of the event loop paints every widget the region
// touches, each through a QPainter, then flushes. This copy saves that turn
// of the loop, the paint events and the painter's set-up: the changed rows go
// into the backing store and out to the screen in the same call. On X11 they
// go out past the toolkit's flush too, which would put them into a copy of
// the backing store on the server, copy that to the window and set the
// clip three times over. The toolkit's own flushes (an exposure) still find
// them in the backing store, among what it has to send. It applies only at
// one device pixel per widget pixel, to a visible widget of an exposed
// window whose backing store Qt has made; anywhere else it declines, and
// the caller's update(region) and paintEvent() do the work. The widget must
// be opaque over the changed pixels (Qt::WA_OpaquePaintEvent), since nothing
// beneath it is painted first.
#include "BackingStoreCopy.h"
#include "X11ImagePut.h"

#include <QBackingStore>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <cstring>

bool CopyToBackingStore(QWidget& widget, const QImage& shown, const std::vector<QRect>& changed,
                        X11ImagePut* put) {
  QWindow* handle = widget.window()->windowHandle();
  QBackingStore* store = widget.backingStore();
  if (widget.devicePixelRatioF() != 1.0 || !widget.isVisible() || !handle || !handle->isExposed() ||
      !store)
    return false;
  const QPoint offset = widget.mapTo(widget.window(), QPoint(0, 0));
  // The toolkit keeps the region painted until it flushes it itself; put
  // past it, the region only grows, and is kept to one rectangle, as costly
  // to add to as it stays. Flushed here, it is the changed rectangles, bands
  // top to bottom, runs left to right: already a region's own form.
  QRegion region;
  if (put) {
    QRect bounds;
    for (const QRect& part : changed)
      bounds |= part;
    region = bounds;
  } else {
    region.setRects(changed.data(), static_cast<int>(changed.size()));
  }
  region.translate(offset);
  store->beginPaint(region);
  QPaintDevice* device = store->paintDevice();
  auto* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  if (image && image->devicePixelRatio() == 1.0 && shown.format() == QImage::Format_RGB32 &&
      (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
       image->format() == QImage::Format_ARGB32_Premultiplied)) {
    // The screen's own format: a copy of each changed row is all it takes.
    uchar* to = image->bits();
    const qsizetype toLine = image->bytesPerLine();
    const uchar* from = shown.constBits();
    const qsizetype fromLine = shown.bytesPerLine();
    for (const QRect& part : changed)
      for (int y = part.top(); y <= part.bottom(); ++y)
        std::memcpy(to + (offset.y() + y) * toLine + (offset.x() + part.x()) * 4,
                    from + y * fromLine + part.x() * 4, static_cast<std::size_t>(part.width()) * 4);
  } else {
    QPainter painter(device);
    for (const QRect& part : changed)
      painter.drawImage(part.topLeft() + offset, shown, part);
  }
  store->endPaint();
  if (!put || !put->Put(shown, changed, offset))
    store->flush(region);
  return true;
}
