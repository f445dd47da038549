// SPDX-License-Identifier: GPL-3.0-or-later
// Band levels: 16 heights in meter pixels from 1025 FFT magnitudes.
#pragma once

#include <array>

inline constexpr int kFftBinCount = 1025;
inline constexpr int kBandCount = 16;
inline constexpr int kBandEdgeCount = kBandCount + 1;

// FFT bin indexes that bound the bands; band i sums bins edges[i]..edges[i+1]
// inclusive, so an inner edge bin counts in both bands that meet there.
inline constexpr std::array<int, kBandEdgeCount> kBandEdgeValues = {
    5, 8, 12, 17, 25, 35, 50, 75, 100, 125, 150, 175, 200, 250, 300, 400, 1024};

// levels[i] = 50 * sqrt(fft[edges[i]] + ... + fft[edges[i + 1]]), every step
// rounded to a 32-bit float. fft holds kFftBinCount values, edges
// kBandEdgeCount, levels receives kBandCount.
void ComputeBandLevels(const float* fft, const int* edges, float* levels);
