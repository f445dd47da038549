// SPDX-License-Identifier: GPL-3.0-or-later
// .mp4 plays in browsers, phones and on video sites; .webm is the free
// formats' counterpart; .mkv keeps every pixel for those who edit it further.
#include "VideoFormat.h"

#include <algorithm>
#include <cctype>

namespace {

// The sound of the lossy formats, as video sites take it.
constexpr char kLossySound[] = "b=128000";
// FFmpeg's AAC encoder searches long for each frame's quantisers by default
// ("twoloop"): at some 40 times real time, the slowest stage of an .mp4 at
// small sizes. Its fast coder takes half the time, at the same bit rate.
constexpr char kMp4Sound[] = "b=128000:aac_coder=fast";

// An .mp4 as upload pages ask: no edit lists (players that ignore them play
// it as those that do), the first picture at time 0 although H.264 decodes
// B-frames ahead of their time (version 1 composition offsets), sound at
// 48 kHz; x264 as FFmpeg sets it up (preset medium, crf 23) in the form
// video sites ask for (High profile, a closed GOP of half a second at most,
// two B-frames), looking 4 pictures ahead instead of the GOP's 12 (each costs
// a picture's memory and more, and the meter's flat pictures gain little from
// more); the segments each start with a key frame (forced IDR), 48
// pictures (4 GOPs) long, and x264's lookahead, which runs behind on a thread
// of its own otherwise, on as many threads as the encoder. VP9 at constant quality and a speed that
// keeps up with x264. FFV1 in its version that splits the picture in slices, so it runs on several
// threads. Matroska names no random identifiers or dates when bit-exact.
constexpr VideoFormat kFormats[] = {
    {
        .Extension = ".mp4",
        .Container = "mp4",
        .MuxerOptions = "movflags=+frag_keyframe+empty_moov+negative_cts_offsets:use_editlist=0",
        .Fragmented = true,
        .LeadInFrames = 1,
        .StatesCodecDelay = false,
        .VideoCodec = "libx264",
        .Subsampled = true,
        .VideoOptions = "preset=medium:crf=23:profile=high:g=12:bf=2:rc-lookahead=4:forced-idr=1",
        .ThreadedOptions = "x264-params='open-gop=0:lookahead-threads=THREADS'",
        .SegmentPictures = 48,
        .AudioCodec = "aac",
        .AudioRate = 48000,
        .Samples = SoundSamples::PlanarFloat,
        .AudioOptions = kMp4Sound,
    },
    {
        .Extension = ".webm",
        .Container = "webm",
        .MuxerOptions = "",
        .Fragmented = false,
        .LeadInFrames = 0,
        .StatesCodecDelay = true,
        .VideoCodec = "libvpx-vp9",
        .Subsampled = true,
        .VideoOptions = "crf=32:b=0:deadline=good:cpu-used=4:row-mt=1",
        .ThreadedOptions = "",
        .SegmentPictures = 0,
        .AudioCodec = "libopus",
        .AudioRate = 48000,
        .Samples = SoundSamples::Float,
        .AudioOptions = kLossySound,
    },
    {
        .Extension = ".mkv",
        .Container = "matroska",
        .MuxerOptions = "",
        .Fragmented = false,
        .LeadInFrames = 0,
        .StatesCodecDelay = true,
        .VideoCodec = "ffv1",
        .Subsampled = false,
        .VideoOptions = "level=3",
        .ThreadedOptions = "",
        .SegmentPictures = 0,
        .AudioCodec = "flac",
        .AudioRate = 0,
        .Samples = SoundSamples::Int24,
        .AudioOptions = "",
    },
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
