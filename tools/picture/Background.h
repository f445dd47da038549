// SPDX-License-Identifier: GPL-3.0-or-later
// What lies behind the meter on a canvas: a plain colour, a picture file
// (PNG or JPEG) or the picture embedded in the audio file, scaled to cover
// the canvas and cropped at the centre, never stretched.
#pragma once

#include "Graphics.h"

#include <optional>
#include <string>
#include <string_view>

class Raster;

struct BackgroundChoice {
  enum class Kind { Colour, Image, Cover };
  Kind What = Kind::Colour;
  TColor Colour = clBlack; // the colour, and what shows where a cover is missing
  std::string ImagePath;   // Kind::Image only
};

// "#rrggbb", "cover" or an image file's name (read by PaintBackground).
// Null, with error set, for a colour that is not one or an empty value.
std::optional<BackgroundChoice> ParseBackground(std::string_view text, std::string& error);

// Fills canvas with the background; audioFile is where a cover is looked
// for. False, with error set to one sentence, when the image file cannot be
// read as a picture; a missing cover is no error (the colour shows).
bool PaintBackground(const BackgroundChoice& choice, const std::string& audioFile, Raster& canvas,
                     std::string& error);
