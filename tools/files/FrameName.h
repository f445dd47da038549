// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the frame files in a --frames folder: frame_00000.png,
// frame_00001.png, ..., one a tick, five digits or more.
#pragma once

#include <string>

// The file name of frame tick.
std::string FrameFileName(long tick);
// dir/FrameFileName(tick).
std::string FramePath(const std::string& dir, long tick);
// Whether name is one FrameFileName gives: frame_, five or more digits, .png.
bool IsFrameFileName(const std::string& name);
