// SPDX-License-Identifier: GPL-3.0-or-later
// The margin is a sixteenth of the canvas's shorter side, so the meter sits
// clear of a player's rounded corners and overlaid buttons; the title's line
// is a twelfth of the shorter side too, so a tall canvas's title still fits
// its width. Offsets are even, so that the meter's
// blocks start on the colour samples of a 4:2:0 picture.
#include "PictureLayout.h"

#include <algorithm>
#include <cctype>

namespace {

struct Preset {
  const char* Name;
  CanvasSize Size;
};

constexpr Preset kPresets[] = {
    {"1080p", {1920, 1080}},    {"4k", {3840, 2160}},  {"square", {1080, 1080}},
    {"vertical", {1080, 1920}}, {"720p", {1280, 720}},
};

constexpr int kMarginFraction = 16; // of the shorter side, on every side
constexpr int kTitleFraction = 12;  // of the shorter side, the title's line with its gap

// A whole number of at most 5 plain digits, no sign, no leading zero.
bool ParseSide(std::string_view text, int& side) {
  if (text.empty() || text.size() > 5 || text[0] == '0' ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  side = 0;
  for (const char c : text)
    side = side * 10 + (c - '0');
  return true;
}

int Even(int value) {
  return value - value % 2;
}

} // namespace

std::optional<CanvasSize> ParseCanvas(std::string_view text, std::string& error) {
  for (const Preset& preset : kPresets)
    if (text == preset.Name)
      return preset.Size;
  const std::size_t x = text.find('x');
  CanvasSize size;
  if (x == std::string_view::npos || !ParseSide(text.substr(0, x), size.Width) ||
      !ParseSide(text.substr(x + 1), size.Height)) {
    error = "--canvas needs WIDTHxHEIGHT or one of " + std::string(kCanvasPresetsLine) + ", not '" +
            std::string(text) + "'";
    return std::nullopt;
  }
  if (size.Width % 2 != 0 || size.Height % 2 != 0 || size.Width < kMinCanvasSide ||
      size.Height < kMinCanvasSide || size.Width > kMaxCanvasSide || size.Height > kMaxCanvasSide ||
      static_cast<long>(size.Width) * size.Height > kMaxCanvasPixels) {
    error = "--canvas needs even sides from " + std::to_string(kMinCanvasSide) + " to " +
            std::to_string(kMaxCanvasSide) + ", at most 3840x2160 pixels in all, not '" +
            std::string(text) + "'";
    return std::nullopt;
  }
  return size;
}

std::optional<PictureLayout> LayOutPicture(const std::optional<CanvasSize>& canvas, int scale,
                                           bool withTitle, bool evenSides, int meterWidth,
                                           int meterHeight, std::string& error) {
  PictureLayout layout;
  if (!canvas) {
    layout.Scale = scale;
    layout.Width = meterWidth * scale;
    layout.Height = meterHeight * scale;
    if (evenSides) {
      layout.Width += layout.Width % 2;
      layout.Height += layout.Height % 2;
    }
    return layout;
  }
  layout.Width = canvas->Width;
  layout.Height = canvas->Height;
  const int title = withTitle ? Even(std::min(layout.Width, layout.Height) / kTitleFraction) : 0;
  if (scale == 0) {
    const int margin = std::min(layout.Width, layout.Height) / kMarginFraction;
    scale = std::min((layout.Width - 2 * margin) / meterWidth,
                     (layout.Height - 2 * margin - title) / meterHeight);
    scale = std::max(scale, 1);
  }
  const int width = meterWidth * scale, height = meterHeight * scale;
  if (width > layout.Width || height + title > layout.Height) {
    error = "--scale " + std::to_string(scale) + " makes the meter " + std::to_string(width) + "x" +
            std::to_string(height) + (title > 0 ? " with the title" : "") +
            ", larger than the canvas " + std::to_string(layout.Width) + "x" +
            std::to_string(layout.Height);
    return std::nullopt;
  }
  layout.Scale = scale;
  layout.MeterX = Even((layout.Width - width) / 2);
  layout.TitleHeight = title;
  layout.TitleY = Even((layout.Height - height - title) / 2);
  layout.MeterY = layout.TitleY + title;
  return layout;
}
