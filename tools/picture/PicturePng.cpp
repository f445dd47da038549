// SPDX-License-Identifier: GPL-3.0-or-later
// PNG encoding through Qt's image writer; needs no application object.
#include "PicturePng.h"

#include "Raster.h"

#include <QBuffer>
#include <QImage>

// Splits each raster colour into red, green and blue bytes of a Qt image, then has Qt write that
// to memory as PNG.
QByteArray EncodePicturePng(const Raster& picture) {
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB888);
  for (int y = 0; y < picture.Height(); ++y) {
    const TColor* row = picture.Row(y);
    // Qt pads rows to four bytes, so 5 pixels take 16 bytes, not 15.
    uchar* out = image.scanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      const TRgb rgb = ToRgb(row[x]);
      out[3 * x] = rgb.Red;
      out[3 * x + 1] = rgb.Green;
      out[3 * x + 2] = rgb.Blue;
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    return {};
  return png;
}
