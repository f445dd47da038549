// SPDX-License-Identifier: GPL-3.0-or-later
// Meter frames as PNG files.
#pragma once

#include <QByteArray>

class Raster;

// The raster as an 8-bit RGB PNG; empty when it cannot be encoded.
QByteArray EncodeFramePng(const Raster& frame);
