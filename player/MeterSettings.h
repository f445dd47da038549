// SPDX-License-Identifier: GPL-3.0-or-later
// The meter as the player's window shows it: its size and settings, shared
// by the window and the headless renderer so both draw the same frames.
#pragma once

class TSpectrum;

inline constexpr int kMeterWidth = 169; // pixels, the paint box's width
inline constexpr int kMeterHeight = 81; // pixels, the paint box's height

// Writes the window's colours, limits, falls and geometry onto the meter.
void ApplyMeterSettings(TSpectrum& meter);
