// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows-style names the program's own code is written in, declared once
// for both platform layers (the class library and the audio library).
#pragma once

#include <cstdint>

using BOOL = int;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using HWND = void*; // a window; may be null

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
