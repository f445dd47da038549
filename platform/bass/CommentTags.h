// SPDX-License-Identifier: GPL-3.0-or-later
// The title, artist and album of a list of Vorbis comments ("NAME=value",
// UTF-8), as FLAC, Ogg Vorbis and Opus files carry them.
#pragma once

#include "FileTags.h"

#include <functional>
#include <string_view>

// comment(i) is the i-th of count comments. Names are matched without regard
// to case, as the comments' own rules say; the first of each name counts.
FileTags CommentTags(int count, const std::function<std::string_view(int)>& comment);
// The same from libvorbis's and libopusfile's lists: count comments of
// lengths[i] bytes each, none of them ended by a 0.
FileTags CommentTags(int count, const char* const* comments, const int* lengths);
