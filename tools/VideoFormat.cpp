// SPDX-License-Identifier: GPL-3.0-or-later
// .mp4 plays in browsers, phones and on video sites; .webm is the free
// formats' counterpart; .mkv keeps every pixel for those who edit it further.
#include "VideoFormat.h"

#include <algorithm>
#include <cctype>

namespace {

// An .mp4 as upload pages ask: no edit lists (players that ignore them play
// it as those that do), the first picture at time 0 although H.264 decodes
// B-frames ahead of their time (version 1 composition offsets), sound at
// 48 kHz. Matroska names no random identifiers or dates when bit-exact.
constexpr VideoFormat kFormats[] = {
    {".mp4", "mp4", "libx264", "aac", 48000, true,
     "movflags=+frag_keyframe+empty_moov+negative_cts_offsets:use_editlist=0", true, 1, false},
    {".webm", "webm", "libvpx-vp9", "libopus", 48000, true, "", false, 0, true},
    {".mkv", "matroska", "ffv1", "flac", 44100, false, "", false, 0, true},
};

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<long>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

} // namespace

const VideoFormat* FindVideoFormat(const std::string& path) {
  for (const VideoFormat& format : kFormats)
    if (path.size() > std::string(format.Extension).size() &&
        EndsWithNoCase(path, format.Extension) &&
        path[path.size() - std::string(format.Extension).size() - 1] != '/')
      return &format;
  return nullptr;
}
