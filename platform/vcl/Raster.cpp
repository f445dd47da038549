// Storage of a raster.
#include "Raster.h"

#include <algorithm>

void Raster::Resize(int width, int height) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  FPixels.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), clBlack);
}
