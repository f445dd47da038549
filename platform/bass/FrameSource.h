// SPDX-License-Identifier: GPL-3.0-or-later
// A file as frames at the output rate, ready for the sound server: decoded in
// small blocks (memory does not grow with the file's length), resampled when
// the file's rate differs from the output rate, mono copied to both sides,
// more channels down-mixed to two (Frame.h), samples that are not finite counted as 0,
// everything kept within full scale. A file whose rate or channels change
// midway (chained Ogg streams, such MP3s) plays through, each part
// resampled and mixed as the first.
#pragma once

#include "FileTags.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ByteSource;

class FrameSource {
public:
  // The format is told by content, not by the name. On failure returns null
  // and sets error to a short reason, e.g. "empty file".
  [[nodiscard]] static std::unique_ptr<FrameSource> OpenFile(const std::string& path,
                                                             int outputRate, std::string& error);
  // data must outlive the source.
  [[nodiscard]] static std::unique_ptr<FrameSource> OpenMemory(const void* data, std::size_t size,
                                                               int outputRate, std::string& error);
  ~FrameSource();
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  // Writes up to frames frames (kFrameChannels interleaved floats each) and returns
  // how many; 0 once the file is exhausted or a read error has ended it.
  [[nodiscard]] std::size_t Read(float* out, std::size_t frames);

  // Goes to frame (at the output rate) so the next Read starts there, through
  // the decoder's own seeking, with the resampler started afresh. A frame
  // past the end leaves nothing to read; false then, and when the file
  // cannot seek.
  [[nodiscard]] bool Seek(std::int64_t frame);
  // Frames at the output rate; -1 when the file does not say.
  std::int64_t Length() const;

  // What the file's tags say it is.
  FileTags Tags() const;

  // Whether damaged frames were skipped so far (their time given as
  // silence): the caller tells the user so, once, in these words.
  bool SkippedDamage() const;
  static constexpr const char* kSkippedDamageNote =
      "damaged frames were skipped, their time kept as silence";

  int OutputRate() const;
  int FileRate() const;
  int FileChannels() const;

  struct Impl;

private:
  [[nodiscard]] static std::unique_ptr<FrameSource> Open(std::unique_ptr<ByteSource> bytes,
                                                         int outputRate, std::string& error);
  explicit FrameSource(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> FImpl;
};
