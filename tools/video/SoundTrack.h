// SPDX-License-Identifier: GPL-3.0-or-later
// The sound of a video: the decoded 44100 Hz stereo, resampled where the
// codec wants another rate, cut into the codec's frames and encoded.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
class SoxrResampler;

class SoundTrack {
public:
  // Hands each full frame of samples to the encoder; returns 0 or an FFmpeg error.
  using Send = std::function<int(AVFrame* samples)>;

  // codec is opened by the caller; its sample format must be one Convert knows
  // (planar or interleaved float, interleaved 16 or 32-bit integers). The
  // track starts with leadIn frames of silence at the codec's rate. Null,
  // with error set, when the resampler or the frame cannot be made.
  [[nodiscard]] static std::unique_ptr<SoundTrack> Create(AVCodecContext* codec, int inputRate,
                                                          std::size_t leadIn, std::string& error);
  ~SoundTrack();
  SoundTrack(const SoundTrack&) = delete;
  SoundTrack& operator=(const SoundTrack&) = delete;

  // frames stereo frames at the input rate; returns 0 or the first error of send.
  int Add(const float* stereo, std::size_t frames, const Send& send);
  // After the last Add: sends what is left as a last, shorter frame.
  int Finish(const Send& send);

private:
  SoundTrack() = default;
  int SendPending(bool last, const Send& send);

  AVCodecContext* FCodec = nullptr;
  std::unique_ptr<SoxrResampler> FResampler; // null when the rates agree
  AVFrame* FFrame = nullptr;
  std::vector<float> FPending;   // interleaved stereo at the codec's rate, not yet sent
  std::vector<float> FResampled; // scratch for the resampler's output
  std::size_t FFrameSize = 0;    // frames per codec frame
  long long FNextPts = 0;        // in frames at the codec's rate
};
