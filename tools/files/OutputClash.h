// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's outputs checked against its input and each other before
// anything is written, so that no output replaces the input or another output.
#pragma once

#include <string>

// Empty when the outputs are safe; otherwise one sentence saying what clashes.
// Two paths are one file when they name the same device and inode (through a
// symlink, a hard link or another spelling), or, for files not yet there, when
// they resolve to the same place. levels, framesDir and video may be empty (not
// written); levels may be "-" (standard output). A frames folder that already
// holds frames is refused too: this run's frames would mix with an earlier run's.
std::string FindOutputClash(const std::string& input, const std::string& levels,
                            const std::string& framesDir, const std::string& video = {});
