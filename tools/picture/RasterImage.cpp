// SPDX-License-Identifier: GPL-3.0-or-later
// The raster's colours are 0x00BBGGRR, Qt's QRgb 0xAARRGGBB.
#include "RasterImage.h"

#include "Raster.h"

// Converts rows both ways between the raster and 32-bit Qt images, swapping red and blue by taking
// each colour apart and rebuilding it.
QImage RowsToImage(const Raster& raster, int y, int height) {
  QImage image(raster.Width(), height, QImage::Format_RGB32);
  for (int row = 0; row < height; ++row) {
    const TColor* in = raster.Row(y + row);
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int x = 0; x < raster.Width(); ++x) {
      const TRgb rgb = ToRgb(in[x]);
      out[x] = qRgb(rgb.Red, rgb.Green, rgb.Blue);
    }
  }
  return image;
}

void ImageToRows(const QImage& image, Raster& raster, int y) {
  // Other formats become RGB32 first, so that each scan line can be read as QRgb values.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < rgb.height(); ++row) {
    const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
    TColor* out = raster.Row(y + row);
    // Red 0xFF, green 0x80 and blue 0 become 0x000080FF.
    for (int x = 0; x < raster.Width(); ++x)
      out[x] = static_cast<TColor>(qRed(in[x])) | static_cast<TColor>(qGreen(in[x])) << 8 |
               static_cast<TColor>(qBlue(in[x])) << 16;
  }
}
