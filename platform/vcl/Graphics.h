// SPDX-License-Identifier: GPL-3.0-or-later
// Colours, rectangles and pens of the class-library layer: the plain values
// drawing code and its owner pass around. Pure C++, no toolkit.
#pragma once

#include <cstdint>

// 0x00BBGGRR: red in the lowest byte, then green, then blue, top byte 0.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clGreen = 0x00008000;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clRed = 0x000000FF;

// The red, green and blue of a colour, 0 to 255 each.
struct TRgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
};

constexpr TRgb ToRgb(TColor color) {
  return {static_cast<std::uint8_t>(color & 0xFFu), static_cast<std::uint8_t>((color >> 8) & 0xFFu),
          static_cast<std::uint8_t>((color >> 16) & 0xFFu)};
}

// A rectangle in pixels; Right and Bottom are exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

inline TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}

struct TBrush {
  TColor Color = 0x00FFFFFF;
};

// Always solid and one pixel wide.
struct TPen {
  TColor Color = clBlack;
};
