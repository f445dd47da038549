// SPDX-License-Identifier: GPL-3.0-or-later
// One scaled row is built, then copied scale - 1 times: the rows of a block are alike.
#include "ScaledFrame.h"

#include "Raster.h"

#include <algorithm>

void ScaleInto(const Raster& frame, int scale, Raster& out) {
  for (int y = 0; y < frame.Height(); ++y) {
    const TColor* in = frame.Row(y);
    TColor* first = out.Row(y * scale);
    TColor* at = first;
    for (int x = 0; x < frame.Width(); ++x, at += scale)
      std::fill(at, at + scale, in[x]);
    for (int copy = 1; copy < scale; ++copy)
      std::copy(first, at, out.Row(y * scale + copy));
  }
}
