// SPDX-License-Identifier: GPL-3.0-or-later
// Where the meter goes in a picture: the picture's size (a canvas the user
// names, or just the scaled meter), the meter's whole-pixel scale, and its
// place in the middle, with room for a line of title above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct CanvasSize {
  int Width = 0, Height = 0; // pixels, both even
};

// The sides a canvas may have: even, from 240 to 3840, at most 3840 x 2160 in all.
inline constexpr int kMinCanvasSide = 240;
inline constexpr int kMaxCanvasSide = 3840;
inline constexpr long kMaxCanvasPixels = 3840L * 2160L;

// "WxH" or a preset's name (1080p, 4k, square, vertical, 720p); null, with
// error set to one sentence, for anything else.
std::optional<CanvasSize> ParseCanvas(std::string_view text, std::string& error);

// The presets' names, for messages and help.
inline constexpr const char* kCanvasPresetsLine =
    "1080p (1920x1080), 4k (3840x2160), square (1080x1080), vertical (1080x1920) or 720p "
    "(1280x720)";

struct PictureLayout {
  int Width = 0, Height = 0;       // the whole picture
  int Scale = 1;                   // each meter pixel is Scale x Scale
  int MeterX = 0, MeterY = 0;      // the meter's top left corner
  int TitleY = 0, TitleHeight = 0; // the title's line; height 0 when there is none
};

// Lays the meter (meterWidth x meterHeight) out. On a canvas: at scale, or
// with scale 0 at the largest that leaves a margin all round, centred with
// the title's line (when withTitle) above it. Without a canvas the picture
// is the scaled meter, one row or column larger where evenSides asks for
// even sides. Null, with error set, when scale does not fit the canvas.
std::optional<PictureLayout> LayOutPicture(const std::optional<CanvasSize>& canvas, int scale,
                                           bool withTitle, bool evenSides, int meterWidth,
                                           int meterHeight, std::string& error);
