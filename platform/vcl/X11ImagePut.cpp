// SPDX-License-Identifier: GPL-3.0-or-later
// X11ImagePut on xcb: a graphics context of the window's own, with no
// exposure events (a put never causes one), and plain image puts.
#include "X11ImagePut.h"
#include "X11Connection.h"

#include <QGuiApplication>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kDepth = 24;

// The server keeps depth 24 as 32 bits a pixel, rows padded to 32 bits, in the
// byte order of this machine: a QImage::Format_RGB32 row as it stands.
bool TakesRgb32(const xcb_setup_t& setup) {
  const auto order = std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                : XCB_IMAGE_ORDER_MSB_FIRST;
  if (setup.image_byte_order != order)
    return false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem;
       xcb_format_next(&formats))
    if (formats.data->depth == kDepth)
      return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
  return false;
}

} // namespace

std::unique_ptr<X11ImagePut> X11ImagePut::For(QWindow& window) {
  xcb_connection_t* connection = X11ConnectionOf(window);
  if (!connection || !TakesRgb32(*xcb_get_setup(connection)))
    return nullptr;
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (!geometry)
    return nullptr;
  const bool depth24 = geometry->depth == kDepth;
  std::free(geometry);
  if (!depth24)
    return nullptr;
  // The request's own fields take 24 of the bytes a request may have.
  const std::size_t mostBytes =
      std::size_t{xcb_get_maximum_request_length(connection)} * 4 - sizeof(xcb_put_image_request_t);
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(connection, gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return std::unique_ptr<X11ImagePut>(new X11ImagePut(window, connection, gc, mostBytes));
}

X11ImagePut::X11ImagePut(QWindow& window, xcb_connection_t* connection, std::uint32_t gc,
                         std::size_t mostBytes)
    : FHandle(&window), FConnection(connection), FWindow(static_cast<xcb_window_t>(window.winId())),
      FGc(gc), FMostBytes(mostBytes) {}

X11ImagePut::~X11ImagePut() {
  // Once the toolkit has closed its connection, the server has freed the
  // context with it.
  if (qGuiApp)
    xcb_free_gc(FConnection, FGc);
}

bool X11ImagePut::Put(const QImage& image, const std::vector<QRect>& rects, QPoint at) {
  if (image.format() != QImage::Format_RGB32 || !FHandle || FHandle->winId() != FWindow)
    return false;
  for (const QRect& part : rects)
    if (!image.rect().contains(part) || static_cast<std::size_t>(part.width()) * 4 > FMostBytes)
      return false;
  const uchar* bits = image.constBits();
  const qsizetype line = image.bytesPerLine();
  for (const QRect& part : rects) {
    const std::size_t rowBytes = static_cast<std::size_t>(part.width()) * 4;
    const int rowsPerPut = static_cast<int>(FMostBytes / rowBytes);
    for (int top = part.top(); top <= part.bottom(); top += rowsPerPut) {
      const int rows = std::min(rowsPerPut, part.bottom() + 1 - top);
      FPacked.resize(static_cast<std::size_t>(part.width()) * static_cast<std::size_t>(rows));
      for (int r = 0; r < rows; ++r)
        std::memcpy(FPacked.data() +
                        static_cast<std::size_t>(r) * static_cast<std::size_t>(part.width()),
                    bits + (top + r) * line + part.left() * 4, rowBytes);
      xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGc,
                    static_cast<std::uint16_t>(part.width()), static_cast<std::uint16_t>(rows),
                    static_cast<std::int16_t>(at.x() + part.left()),
                    static_cast<std::int16_t>(at.y() + top), 0, kDepth,
                    static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)),
                    reinterpret_cast<const std::uint8_t*>(FPacked.data()));
    }
  }
  xcb_flush(FConnection);
  return true;
}
