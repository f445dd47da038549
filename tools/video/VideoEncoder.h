// SPDX-License-Identifier: GPL-3.0-or-later
// A video file of meter pictures and their sound, written as a TemporaryFile
// and renamed only once the container is finished: the file is whole or
// absent, never half-written.
#pragma once

#include "Raster.h"
#include "TemporaryFile.h"

#include <cstddef>
#include <memory>
#include <string>

class MeterPicture;
struct VideoFormat;

class VideoEncoder {
public:
  static constexpr int kFramesPerSecond = 25;

  struct Settings {
    const VideoFormat* Format = nullptr;
    // What each picture shows around the meter; its sides are even where the
    // format subsamples colour.
    const MeterPicture* Picture = nullptr;
    int SoundRate = 44100; // Hz of the stereo given to AddSound
  };

  // Creates the temporary file and sets up the encoders. Null, with error set
  // to one sentence, on failure; nothing is left on disk then.
  [[nodiscard]] static std::unique_ptr<VideoEncoder>
  Create(const std::string& path, const Settings& settings, std::string& error);
  // Removes the temporary file unless Finish succeeded.
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The next picture, showing the meter's own picture on the canvas, shown
  // 1 / kFramesPerSecond s after the one before; the first is at time 0.
  bool AddMeter(const Raster& meter);
  // The next frames stereo frames of sound, from time 0 on.
  bool AddSound(const float* stereo, std::size_t frames);
  // Flushes the encoders, finishes the container and renames it to the path.
  bool Finish();

  // The reason the last call failed.
  const std::string& Error() const { return FError; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  struct Impl;

private:
  VideoEncoder();
  // Create's steps, each false with error set on failure. The output: the
  // temporary file (and an .mp4's fragments) and the container, not yet
  // open; url is where libavformat writes.
  bool OpenOutput(const std::string& path, const VideoFormat& format, std::string& url,
                  std::string& error);
  // The picture track (its encoders and workers) and the sound encoder,
  // with the format's options, and the sound track that feeds the latter.
  bool OpenCodecs(const Settings& settings, std::string& error);
  // Opens the container's output and writes its header.
  bool StartContainer(const std::string& url, const VideoFormat& format, std::string& error);
  bool Fail(const std::string& what, int code);

  // Declared before FImpl: the container is closed before the files go.
  TemporaryFile FFile;
  // An .mp4's fragments, copied into FFile at the end (PlainMp4.h); unused
  // for the other formats, and where FFile is written in place.
  TemporaryFile FFragments;
  std::unique_ptr<Impl> FImpl;
  std::string FError;
  int FWidth = 0, FHeight = 0;
};
