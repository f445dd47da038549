// SPDX-License-Identifier: GPL-3.0-or-later
// PNG encoding through Qt's image writer; needs no application object.
#include "FramePng.h"

#include "Raster.h"

#include <QBuffer>
#include <QImage>

// Turns a raster into PNG bytes held in memory; a pixel 0x336699 gives red 0x99, green 0x66, blue
// 0x33.
QByteArray EncodeFramePng(const Raster& frame) {
  QImage image(frame.Width(), frame.Height(), QImage::Format_RGB888);
  for (int y = 0; y < frame.Height(); ++y) {
    const TColor* row = frame.Row(y);
    // QImage pads rows to four bytes, so 169 pixels take 508 bytes, not 507; scanLine finds each
    // row's start.
    uchar* out = image.scanLine(y);
    for (int x = 0; x < frame.Width(); ++x) {
      out[3 * x] = static_cast<uchar>(row[x] & 0xFF);             // red
      out[3 * x + 1] = static_cast<uchar>((row[x] >> 8) & 0xFF);  // green
      out[3 * x + 2] = static_cast<uchar>((row[x] >> 16) & 0xFF); // blue
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    return {};
  return png;
}
