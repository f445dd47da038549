// SPDX-License-Identifier: GPL-3.0-or-later
// Timestamps count frames at the codec's rate from 0, so the sound starts with
// the picture; the codec's own delay is the container's business.
#include "SoundTrack.h"

#include "Frame.h"
#include "SoxrResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// Cuts interleaved stereo floats into frames of the size and sample format the encoder takes. Add
// queues the sound in FPending, through the resampler when the rates differ, and SendPending hands
// on each full frame, keeping the rest for the next call. Finish, called after the last Add,
// drains the resampler and sends that rest too. One AVFrame is reused throughout.
constexpr int kChannels = static_cast<int>(kFrameChannels);
constexpr std::size_t kDefaultFrameSize = 4096; // for codecs that take any size

// Rounds and clamps before the cast, which is undefined for a float out of range. With scale 32768
// and top 32767, 1.0 becomes 32767 and -1.0 becomes -32768. The negated tests also catch NaN,
// which gives top.
int32_t ToInt(float sample, float scale, int32_t top) {
  const float scaled = std::nearbyint(sample * scale);
  if (!(scaled < static_cast<float>(top)))
    return top;
  if (!(scaled > static_cast<float>(-top - 1)))
    return -top - 1;
  return static_cast<int32_t>(scaled);
}

// Copies frames interleaved stereo floats into the frame's own sample format.
void Convert(const float* in, int frames, int bitsPerSample, AVFrame* out) {
  const std::size_t count = static_cast<std::size_t>(frames) * kChannels;
  switch (out->format) {
  case AV_SAMPLE_FMT_FLT:
    std::memcpy(out->data[0], in, count * sizeof(float));
    break;
  case AV_SAMPLE_FMT_FLTP:
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < kChannels; ++c)
        reinterpret_cast<float*>(out->data[c])[i] = in[kChannels * i + c];
    break;
  case AV_SAMPLE_FMT_S16:
    for (std::size_t i = 0; i < count; ++i)
      reinterpret_cast<int16_t*>(out->data[0])[i] =
          static_cast<int16_t>(ToInt(in[i], 32768.0f, 32767));
    break;
  default: { // AV_SAMPLE_FMT_S32, its top bitsPerSample bits used
    // A missing or unusable bit count falls back to 24. Then top is 8388607, and a sample of 0.5
    // becomes 4194304, shifted up 8 bits to 1073741824. The shift is done unsigned because a
    // negative value may be among them.
    const int bits = bitsPerSample > 0 && bitsPerSample < 32 ? bitsPerSample : 24;
    const int32_t top = (int32_t{1} << (bits - 1)) - 1;
    for (std::size_t i = 0; i < count; ++i)
      reinterpret_cast<int32_t*>(out->data[0])[i] = static_cast<int32_t>(
          static_cast<uint32_t>(ToInt(in[i], static_cast<float>(top) + 1.0f, top)) << (32 - bits));
    break;
  }
  }
}

} // namespace

std::unique_ptr<SoundTrack> SoundTrack::Create(AVCodecContext* codec, int inputRate,
                                               std::size_t leadIn, std::string& error) {
  std::unique_ptr<SoundTrack> track(new SoundTrack);
  track->FCodec = codec;
  // With equal rates FResampler stays null, which Add and Finish take as the sign to pass the
  // sound straight through.
  if (codec->sample_rate != inputRate) {
    track->FResampler = SoxrResampler::Create(inputRate, codec->sample_rate, kChannels, error);
    if (!track->FResampler)
      return nullptr;
  }
  track->FFrameSize =
      codec->frame_size > 0 ? static_cast<std::size_t>(codec->frame_size) : kDefaultFrameSize;
  track->FFrame = av_frame_alloc();
  if (!track->FFrame) {
    error = "out of memory";
    return nullptr;
  }
  track->FFrame->format = codec->sample_fmt;
  track->FFrame->sample_rate = codec->sample_rate;
  track->FFrame->nb_samples = static_cast<int>(track->FFrameSize);
  // The buffer is sized from the format, sample count and layout, so all three must be set first.
  if (av_channel_layout_copy(&track->FFrame->ch_layout, &codec->ch_layout) < 0 ||
      av_frame_get_buffer(track->FFrame, 0) < 0) {
    error = "out of memory";
    return nullptr;
  }
  track->FPending.reserve(2 * kChannels * track->FFrameSize);
  // The silence is queued past the resampler, so leadIn counts frames at the codec's rate, and the
  // first real sound gets timestamp leadIn.
  track->FPending.assign(kChannels * leadIn, 0.0f);
  return track;
}

SoundTrack::~SoundTrack() {
  av_frame_free(&FFrame);
}

int SoundTrack::SendPending(bool last, const Send& send) {
  std::size_t sent = 0;
  const std::size_t pending = FPending.size() / kChannels;
  // With a frame size of 1024 and 2500 frames pending, two full frames go out and 452 stay; only a
  // last call sends those 452, short or padded.
  while (pending - sent >= FFrameSize || (last && sent < pending)) {
    std::size_t frames = std::min(FFrameSize, pending - sent);
    const bool shortAllowed =
        (FCodec->codec->capabilities &
         (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    // The encoder may still hold a reference to the previous frame's data; this gives the frame a
    // buffer of its own before it is overwritten.
    int ret = av_frame_make_writable(FFrame);
    if (ret < 0)
      return ret;
    FFrame->nb_samples = static_cast<int>(shortAllowed ? frames : FFrameSize);
    if (!shortAllowed && frames < FFrameSize) // silence after the end, as the meter hears it
      FPending.resize(FPending.size() + kChannels * (FFrameSize - frames), 0.0f);
    // The data pointer is taken only after the padding, since resizing can move the vector. The
    // padding is not in pending, so it does not prolong the loop.
    Convert(FPending.data() + kChannels * sent, FFrame->nb_samples, FCodec->bits_per_raw_sample,
            FFrame);
    FFrame->pts = FNextPts;
    FNextPts += FFrame->nb_samples;
    if ((ret = send(FFrame)) < 0)
      return ret;
    sent += frames;
  }
  FPending.erase(FPending.begin(), FPending.begin() + static_cast<long>(kChannels * sent));
  return 0;
}

int SoundTrack::Add(const float* stereo, std::size_t frames, const Send& send) {
  if (!FResampler) {
    FPending.insert(FPending.end(), stereo, stereo + kChannels * frames);
    return SendPending(false, send);
  }
  // A guess at the room needed, not a limit: when the output does not fit, the loop below goes
  // round again with the input left over.
  FResampled.resize(kChannels * (frames + FFrameSize));
  const std::size_t room = FResampled.size() / kChannels;
  while (frames > 0) {
    std::size_t produced = 0;
    const std::size_t used = FResampler->Process(stereo, frames, FResampled.data(), room, produced);
    FPending.insert(FPending.end(), FResampled.data(), FResampled.data() + kChannels * produced);
    stereo += kChannels * used;
    frames -= used;
    // Without progress on either side the loop would never end.
    if (used == 0 && produced == 0)
      break;
  }
  return SendPending(false, send);
}

int SoundTrack::Finish(const Send& send) {
  if (FResampler) {
    FResampled.resize(kChannels * FFrameSize);
    // The resampler holds back some sound until it is flushed; its tail must be queued before the
    // last frame is cut.
    for (std::size_t n; (n = FResampler->Flush(FResampled.data(), FFrameSize)) > 0;)
      FPending.insert(FPending.end(), FResampled.data(), FResampled.data() + kChannels * n);
  }
  return SendPending(true, send);
}
