// SPDX-License-Identifier: GPL-3.0-or-later
// One scaled row is built, then copied scale - 1 times: the rows of a block are alike.
#include "ScaledMeter.h"

#include "Raster.h"

#include <algorithm>

void ScaleInto(const Raster& meter, int scale, Raster& out, int x, int y) {
  for (int row = 0; row < meter.Height(); ++row) {
    const TColor* in = meter.Row(row);
    TColor* first = out.Row(y + row * scale) + x;
    TColor* at = first;
    for (int column = 0; column < meter.Width(); ++column, at += scale)
      std::fill(at, at + scale, in[column]);
    for (int copy = 1; copy < scale; ++copy)
      std::copy(first, at, out.Row(y + row * scale + copy) + x);
  }
}
