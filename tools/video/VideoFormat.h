// SPDX-License-Identifier: GPL-3.0-or-later
// The video files spectrum-render writes, chosen by the name's extension,
// and every choice that differs between them: the encoder only follows the
// row it is given.
#pragma once

#include <string>

// How the sound encoder takes its samples.
enum class SoundSamples {
  Float,       // interleaved 32-bit float
  PlanarFloat, // one plane of 32-bit float a channel
  Int24,       // interleaved 32-bit integers, the top 24 bits used
};

struct VideoFormat {
  const char* Extension; // ".mp4", compared without regard to case
  const char* Container; // libavformat's short name of the muxer
  // libavformat's options for the muxer, as "key=value:key=value".
  const char* MuxerOptions;
  // Written in fragments, then copied into one plain file with its index
  // first (PlainMp4.h), so that memory stays flat however long the video.
  bool Fragmented;
  // Pictures of the resting meter before the first tick, whose time takes
  // in the sound encoder's priming: a container without edit lists cannot
  // start the sound before the picture, so both start this much later.
  int LeadInFrames;
  // The container states the sound codec's delay and players take it off
  // (Matroska's CodecDelay).
  bool StatesCodecDelay;

  const char* VideoCodec; // libavcodec's name of the picture encoder
  bool Subsampled;        // 4:2:0 pictures, whose sides must be even
  // The picture encoder's options where its defaults do not suit, as
  // "key=value:key=value".
  const char* VideoOptions;
  // Options that depend on the picture encoder's threads, with THREADS for
  // their number; "" for none.
  const char* ThreadedOptions;
  // Pictures in each segment of whole GOPs that an encoder of its own makes
  // beside the others, each from a key frame; 0: one encoder makes the whole
  // stream.
  int SegmentPictures;

  const char* AudioCodec; // libavcodec's name of the sound encoder
  // Hz the sound encoder takes (Opus knows no 44100; video sites 48000); 0:
  // the decoded sound's own, nothing resampled.
  int AudioRate;
  SoundSamples Samples;
  const char* AudioOptions; // as VideoOptions
};

// The format for a file named path, or null for any other extension.
const VideoFormat* FindVideoFormat(const std::string& path);

// One line naming the formats there are, for the message about any other.
inline constexpr const char* kVideoFormatsLine =
    "--video needs a file name ending in .mp4 (H.264 + AAC), .webm (VP9 + Opus) or .mkv "
    "(lossless FFV1 + FLAC)";
