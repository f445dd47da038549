// SPDX-License-Identifier: GPL-3.0-or-later
// An MP4 written in fragments, copied into one plain MP4 with its index
// first. Fragments keep the encoding run's memory flat, for each one's index
// is let go once it is written; but a fragmented file's header is written
// before the end is known, so its edit list cannot trim the padding after
// the sound's last frame, and some players will not seek in it. The copy
// takes the packets as they are (nothing is decoded), so its index is the
// only thing that grows with the length, at a time when the encoders are
// gone.
#pragma once

#include <string>

// Copies the MP4 at from into a new MP4 at to, index first. 0, or
// libavformat's error code.
int CopyToPlainMp4(const std::string& from, const std::string& to);
