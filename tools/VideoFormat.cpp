// SPDX-License-Identifier: GPL-3.0-or-later
// .mp4 plays in browsers, phones and on video sites; .webm is the free
// formats' counterpart; .mkv keeps every pixel for those who edit it further.
#include "VideoFormat.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr VideoFormat kFormats[] = {
    {".mp4", "mp4", "libx264", "aac", 44100, true},
    {".webm", "webm", "libvpx-vp9", "libopus", 48000, true},
    {".mkv", "matroska", "ffv1", "flac", 44100, false},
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
