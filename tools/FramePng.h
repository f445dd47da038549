// SPDX-License-Identifier: GPL-3.0-or-later
// Meter frames as PNG files.
#pragma once

#include <string>

class Raster;

// Writes the raster as an 8-bit RGB PNG; false when the file cannot be written.
bool WriteFramePng(const Raster& frame, const std::string& path);
