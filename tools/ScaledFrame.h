// SPDX-License-Identifier: GPL-3.0-or-later
// A meter frame made larger for video and big PNGs: every pixel an N x N
// block, no smoothing, so the LEDs keep their hard edges.
#pragma once

class Raster;

// Writes frame scaled by scale into the top left of out, which must be at
// least scale times as wide and as high; pixels of out beyond that are left
// as they are.
void ScaleInto(const Raster& frame, int scale, Raster& out);
