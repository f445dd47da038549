// SPDX-License-Identifier: GPL-3.0-or-later
// A video file read back through libavformat and libavcodec, as a player
// reads it: its streams, every picture as RGB with its time, and its sound.
#pragma once

#include <QImage>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct DecodedVideo {
  std::string Error; // empty when the file was read to its end
  std::string VideoCodec, PixelFormat, AudioCodec;
  int Width = 0, Height = 0;
  int VideoProfile = -1;            // the picture codec's profile (100: H.264 High)
  std::vector<int> KeyPackets;      // indexes of the picture's key packets, in decoding order
  std::vector<QImage> Pictures;     // RGB888, in display order (null where not kept)
  std::vector<long long> PictureUs; // the time of each picture, in microseconds
  int SampleRate = 0;
  long long SoundFrames = 0;   // frames of sound the decoder gave
  long long FirstSoundUs = -1; // the time of the first of them
  int SoundFrameSize = 0;      // frames in one packet of the codec
  std::vector<int> Samples;    // interleaved, when the sound is 32-bit integers (FLAC)
  std::vector<float> Left;     // the first channel in any sample format, full scale 1
};

// keep, where given, says which pictures (by index in display order) are
// kept; the others are left null, so a long video fits in memory.
DecodedVideo DecodeVideo(const std::string& path,
                         const std::function<bool(std::size_t)>& keep = nullptr);
