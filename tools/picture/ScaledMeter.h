// SPDX-License-Identifier: GPL-3.0-or-later
// The meter's picture made larger for video and big PNGs: every pixel an N x N
// block, no smoothing, so the LEDs keep their hard edges.
#pragma once

class Raster;

// Writes meter scaled by scale into out with its top left corner at (x, y);
// the scaled meter must lie inside out. Pixels of out beyond it are left as
// they are.
void ScaleInto(const Raster& meter, int scale, Raster& out, int x = 0, int y = 0);
