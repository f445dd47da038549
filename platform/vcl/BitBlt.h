// SPDX-License-Identifier: GPL-3.0-or-later
// Block copy between device contexts.
#pragma once

#include "Raster.h"
#include "WinTypes.h"

// Raster operation: plain copy of the source pixels.
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Copies the w x h block at (sx, sy) of src to (x, y) of dst, clipped to both
// rasters. Only SRCCOPY is supported; any other operation, or a null context,
// copies nothing and returns false. A copy clipped to nothing returns true and
// leaves dst alone; one that copies any pixel calls dst's OnChanged once, even
// when the pixels were already the same (every frame's copies are announced).
bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
