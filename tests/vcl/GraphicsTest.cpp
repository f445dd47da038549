// SPDX-License-Identifier: GPL-3.0-or-later
// TColor's byte order, which every way to the screen and to a PNG file
// unpacks through ToRgb: red lowest, then green, then blue.
#include "Graphics.h"

#include <gtest/gtest.h>

namespace {

TEST(Graphics, ToRgbTakesRedFromTheLowestByte) {
  const struct {
    TColor color;
    int red, green, blue;
  } cases[] = {
      {clBlack, 0, 0, 0},          {clRed, 255, 0, 0},      {clGreen, 0, 128, 0},
      {clYellow, 255, 255, 0},     {0x00FF0000, 0, 0, 255}, {0x00123456, 0x56, 0x34, 0x12},
      {0x00FFFFFF, 255, 255, 255},
  };
  for (const auto& c : cases) {
    const TRgb rgb = ToRgb(c.color);
    EXPECT_EQ(rgb.Red, c.red) << std::hex << c.color;
    EXPECT_EQ(rgb.Green, c.green) << std::hex << c.color;
    EXPECT_EQ(rgb.Blue, c.blue) << std::hex << c.color;
  }
}

} // namespace
