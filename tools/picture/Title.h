// SPDX-License-Identifier: GPL-3.0-or-later
// The one line of text above the meter on a canvas: the song's name, from
// --title or the file's tags, shaped and drawn by Qt's text engine
// (fontconfig's sans-serif, HarfBuzz shaping, FreeType glyphs), so every
// script the system has fonts for comes out right, right to left included.
#pragma once

#include <string>
#include <string_view>

class Raster;

// Whether text is well-formed UTF-8 without control characters.
bool IsTitleText(std::string_view text);

// "Artist — Title" from the file's tags ("Title" or "Artist" when only one
// is there); empty when it has neither. Controls in a tag become spaces.
std::string TitleFromTags(const std::string& audioFile);

// Draws text centred in the band of canvas from y to y + height, elided
// where it is wider than the canvas. False, with error set, when the text
// engine cannot start.
bool DrawTitle(const std::string& text, int y, int height, Raster& canvas, std::string& error);
