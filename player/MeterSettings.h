// SPDX-License-Identifier: GPL-3.0-or-later
// The meter as the player's window shows it: its size, tick, output rate and
// settings, shared by the window and the headless renderer so both draw the
// same frames. The size and the tick are also in the form description
// (Unit1.json); a test keeps the two alike.
#pragma once

class TSpectrum;

inline constexpr int kMeterWidth = 169;   // pixels, the paint box's width
inline constexpr int kMeterHeight = 81;   // pixels, the paint box's height
inline constexpr int kMeterTickMs = 40;   // milliseconds, the timer's interval
inline constexpr int kOutputRate = 44100; // Hz, the rate the library plays at

// Writes the window's colours, limits, falls and geometry onto the meter.
void ApplyMeterSettings(TSpectrum& meter);
