// SPDX-License-Identifier: GPL-3.0-or-later
// Rows of a raster to and from a Qt image, for what Qt draws or reads
// (text, pictures) onto a video's canvas.
#pragma once

#include <QImage>

class Raster;

// Rows y .. y + height - 1 of raster as an opaque RGB32 image.
QImage RowsToImage(const Raster& raster, int y, int height);
// Writes image (any format, as wide as raster) into raster from row y on.
void ImageToRows(const QImage& image, Raster& raster, int y);
