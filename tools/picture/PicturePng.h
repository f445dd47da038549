// SPDX-License-Identifier: GPL-3.0-or-later
// Meter pictures as PNG files.
#pragma once

#include <QByteArray>

class Raster;

// The raster as an 8-bit RGB PNG; empty when it cannot be encoded.
QByteArray EncodePicturePng(const Raster& picture);
