// SPDX-License-Identifier: GPL-3.0-or-later
// A frame of the library's output: one 32-bit float per channel, left then
// right, at the output rate. Decoding makes them, the decode queue holds them,
// the sound server plays them.
#pragma once

#include <cstddef>

inline constexpr std::size_t kFrameChannels = 2;
inline constexpr std::size_t kFrameBytes = kFrameChannels * sizeof(float);
