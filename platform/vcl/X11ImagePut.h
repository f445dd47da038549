// SPDX-License-Identifier: GPL-3.0-or-later
// Rectangles of an image put straight onto an X11 window, one request each,
// in the window's own pixel format: for a window whose toolkit copy of the
// same pixels is kept up to date beside it (see BackingStoreCopy.cpp).
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

class X11ImagePut {
public:
  // Null unless the window is on an X server, of depth 24, and the server
  // takes that depth as 32-bit pixels in this machine's byte order, as a
  // QImage::Format_RGB32 holds them.
  static std::unique_ptr<X11ImagePut> For(QWindow& window);
  ~X11ImagePut();
  X11ImagePut(const X11ImagePut&) = delete;
  X11ImagePut& operator=(const X11ImagePut&) = delete;

  // Puts each of rects, in image pixels, from an image in Format_RGB32 onto
  // the window with the image's top-left at at, then sends it all. False,
  // having sent nothing, where a rectangle lies outside the image, or the
  // toolkit has since made the window anew, or deleted it.
  bool Put(const QImage& image, const std::vector<QRect>& rects, QPoint at);

private:
  X11ImagePut(QWindow& window, xcb_connection_t* connection, std::uint32_t gc,
              std::size_t mostBytes);

  QPointer<QWindow> FHandle; // null once the toolkit has deleted the window
  xcb_connection_t* FConnection;
  std::uint32_t FWindow;
  std::uint32_t FGc;
  std::size_t FMostBytes;             // the most pixel bytes one request may carry
  std::vector<std::uint32_t> FPacked; // a rectangle's rows, end to end
};
