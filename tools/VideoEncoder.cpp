// SPDX-License-Identifier: GPL-3.0-or-later
// The picture is scaled by a plain loop (whole blocks, no filtering) into a
// raster whose memory is RGB0, then converted once by swscale to what the
// codec takes: 4:2:0 YUV for H.264 and VP9, BGR0 (still RGB, so lossless)
// for FFV1. Both encoders run on every core through their own threads.
#include "VideoEncoder.h"

#include "FfmpegLog.h"
#include "ScaledFrame.h"
#include "SoundTrack.h"
#include "VideoFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr long kAudioBitRate = 128000; // bits per second for AAC and Opus

// The encoders' settings where their defaults do not suit: x264 as FFmpeg
// sets it up (preset medium, crf 23); VP9 at constant quality and a speed
// that keeps up with x264; FFV1 in its version that splits the picture in
// slices, so it runs on several threads.
struct CodecOption {
  const char* Codec;
  const char* Name;
  const char* Value;
};
constexpr CodecOption kCodecOptions[] = {
    {"libx264", "preset", "medium"},    {"libx264", "crf", "23"},
    {"libvpx-vp9", "crf", "32"},        {"libvpx-vp9", "b", "0"},
    {"libvpx-vp9", "deadline", "good"}, {"libvpx-vp9", "cpu-used", "4"},
    {"libvpx-vp9", "row-mt", "1"},      {"ffv1", "level", "3"},
    {"libopus", "b", "128000"},         {"aac", "b", "128000"},
};

AVSampleFormat SampleFormatFor(const char* codec) {
  if (std::strcmp(codec, "aac") == 0)
    return AV_SAMPLE_FMT_FLTP;
  if (std::strcmp(codec, "flac") == 0)
    return AV_SAMPLE_FMT_S32;
  return AV_SAMPLE_FMT_FLT;
}

} // namespace

struct VideoEncoder::Impl {
  AVFormatContext* Muxer = nullptr;
  AVCodecContext* Picture = nullptr;
  AVCodecContext* Sound = nullptr;
  AVStream* PictureStream = nullptr;
  AVStream* SoundStream = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  SwsContext* Convert = nullptr;
  Raster Scaled; // the scaled, padded picture; its memory is RGB0
  std::unique_ptr<SoundTrack> Track;
  long long NextFrame = 0;
  bool HeaderWritten = false;
  // Matroska states the sound codec's delay itself and players skip it, so
  // its packets keep the times libavcodec gives before taking the delay off;
  // otherwise the sound would start that delay early (6.5 ms for Opus).
  bool DelayInContainer = false;

  ~Impl() {
    Track.reset();
    sws_freeContext(Convert);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Picture);
    avcodec_free_context(&Sound);
    if (Muxer)
      avio_closep(&Muxer->pb);
    avformat_free_context(Muxer);
  }

  // Sends one frame (null: the end) and writes every packet it gives.
  int Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int ret = avcodec_send_frame(codec, frame);
    while (ret >= 0) {
      ret = avcodec_receive_packet(codec, Packet);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return 0;
      if (ret < 0)
        break;
      if (codec == Sound && DelayInContainer) {
        Packet->pts += codec->initial_padding;
        Packet->dts += codec->initial_padding;
      }
      av_packet_rescale_ts(Packet, codec->time_base, stream->time_base);
      Packet->stream_index = stream->index;
      ret = av_interleaved_write_frame(Muxer, Packet);
    }
    return ret;
  }

  int OpenCodec(const char* name, AVCodecContext*& codec, AVStream*& stream,
                void (*configure)(AVCodecContext*, const Settings&), const Settings& settings) {
    const AVCodec* found = avcodec_find_encoder_by_name(name);
    if (!found)
      return AVERROR_ENCODER_NOT_FOUND;
    codec = avcodec_alloc_context3(found);
    stream = avformat_new_stream(Muxer, nullptr);
    if (!codec || !stream)
      return AVERROR(ENOMEM);
    codec->thread_count = 0; // as many as there are cores
    configure(codec, settings);
    if (Muxer->oformat->flags & AVFMT_GLOBALHEADER)
      codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const CodecOption& option : kCodecOptions)
      if (std::strcmp(option.Codec, name) == 0)
        av_dict_set(&options, option.Name, option.Value, 0);
    int ret = avcodec_open2(codec, found, &options);
    av_dict_free(&options);
    if (ret < 0)
      return ret;
    stream->time_base = codec->time_base;
    return avcodec_parameters_from_context(stream->codecpar, codec);
  }
};

VideoEncoder::VideoEncoder() : FImpl(std::make_unique<Impl>()) {}

VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::Fail(const std::string& what, int code) {
  FError = what + ": " + DescribeFfmpegError(code);
  return false;
}

std::unique_ptr<VideoEncoder> VideoEncoder::Create(const std::string& path,
                                                   const Settings& settings, std::string& error) {
  std::unique_ptr<VideoEncoder> video(new VideoEncoder);
  Impl& in = *video->FImpl;
  const VideoFormat& format = *settings.Format;
  video->FWidth = settings.FrameWidth * settings.Scale;
  video->FHeight = settings.FrameHeight * settings.Scale;
  if (format.Subsampled) {
    video->FWidth += video->FWidth % 2;
    video->FHeight += video->FHeight % 2;
  }

  const int fd = video->FFile.Create(path, error);
  if (fd < 0)
    return nullptr;
  ::close(fd); // libavformat opens it again by name
  const std::string url = "file:" + video->FFile.Path();
  int ret = avformat_alloc_output_context2(&in.Muxer, nullptr, format.Container, url.c_str());
  if (ret < 0 || !in.Muxer) {
    error = "cannot make the container: " + DescribeFfmpegError(ret < 0 ? ret : AVERROR(ENOMEM));
    return nullptr;
  }

  const auto picture = [](AVCodecContext* codec, const Settings& s) {
    const VideoFormat& f = *s.Format;
    codec->width = s.FrameWidth * s.Scale + (f.Subsampled ? s.FrameWidth * s.Scale % 2 : 0);
    codec->height = s.FrameHeight * s.Scale + (f.Subsampled ? s.FrameHeight * s.Scale % 2 : 0);
    codec->time_base = AVRational{1, kFramesPerSecond};
    codec->framerate = AVRational{kFramesPerSecond, 1};
    codec->pix_fmt = f.Subsampled ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR0;
    if (f.Subsampled) { // what swscale converts to: BT.601 in the limited range
      codec->color_range = AVCOL_RANGE_MPEG;
      codec->colorspace = AVCOL_SPC_SMPTE170M;
      codec->color_primaries = AVCOL_PRI_BT709;
      codec->color_trc = AVCOL_TRC_IEC61966_2_1;
    }
  };
  const auto sound = [](AVCodecContext* codec, const Settings& s) {
    codec->sample_rate = s.Format->AudioRate;
    codec->sample_fmt = SampleFormatFor(s.Format->AudioCodec);
    if (codec->sample_fmt == AV_SAMPLE_FMT_S32)
      codec->bits_per_raw_sample = 24;
    codec->time_base = AVRational{1, s.Format->AudioRate};
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&codec->ch_layout, &stereo);
  };
  if ((ret = in.OpenCodec(format.VideoCodec, in.Picture, in.PictureStream, picture, settings)) <
      0) {
    error = std::string("cannot start the ") + format.VideoCodec +
            " encoder: " + DescribeFfmpegError(ret);
    return nullptr;
  }
  in.PictureStream->avg_frame_rate = in.Picture->framerate;
  if ((ret = in.OpenCodec(format.AudioCodec, in.Sound, in.SoundStream, sound, settings)) < 0) {
    error = std::string("cannot start the ") + format.AudioCodec +
            " encoder: " + DescribeFfmpegError(ret);
    return nullptr;
  }
  in.Track = SoundTrack::Create(in.Sound, settings.SoundRate, error);
  if (!in.Track)
    return nullptr;

  in.Frame = av_frame_alloc();
  in.Packet = av_packet_alloc();
  if (!in.Frame || !in.Packet) {
    error = "out of memory";
    return nullptr;
  }
  in.Frame->format = in.Picture->pix_fmt;
  in.Frame->width = video->FWidth;
  in.Frame->height = video->FHeight;
  in.Scaled.Resize(video->FWidth, video->FHeight);
  in.Scaled.Fill(0, 0, static_cast<std::size_t>(video->FWidth) * video->FHeight,
                 settings.Background);
  in.Convert =
      sws_getContext(video->FWidth, video->FHeight, AV_PIX_FMT_NE(0BGR, RGB0), video->FWidth,
                     video->FHeight, in.Picture->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
  if ((ret = av_frame_get_buffer(in.Frame, 0)) < 0 || !in.Convert) {
    error = "cannot set up the picture conversion";
    return nullptr;
  }

  if ((ret = avio_open2(&in.Muxer->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr)) < 0) {
    error = DescribeFfmpegError(ret);
    return nullptr;
  }
  AVDictionary* options = nullptr;
  if (std::strcmp(format.Container, "mp4") == 0) // the index first, so players start at once
    av_dict_set(&options, "movflags", "+faststart", 0);
  else
    in.DelayInContainer = true;
  ret = avformat_write_header(in.Muxer, &options);
  av_dict_free(&options);
  if (ret < 0) {
    error = DescribeFfmpegError(ret);
    return nullptr;
  }
  in.HeaderWritten = true;
  return video;
}

bool VideoEncoder::AddFrame(const Raster& frame) {
  Impl& in = *FImpl;
  ScaleInto(frame, FWidth / frame.Width(), in.Scaled);
  int ret = av_frame_make_writable(in.Frame);
  if (ret < 0)
    return Fail("cannot encode the picture", ret);
  const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(in.Scaled.Row(0))};
  const int stride[4] = {static_cast<int>(FWidth * sizeof(TColor))};
  sws_scale(in.Convert, source, stride, 0, FHeight, in.Frame->data, in.Frame->linesize);
  in.Frame->pts = in.NextFrame++;
  if ((ret = in.Encode(in.Picture, in.PictureStream, in.Frame)) < 0)
    return Fail("cannot write the picture", ret);
  return true;
}

bool VideoEncoder::AddSound(const float* stereo, std::size_t frames) {
  Impl& in = *FImpl;
  const int ret = in.Track->Add(stereo, frames, [&in](AVFrame* samples) {
    return in.Encode(in.Sound, in.SoundStream, samples);
  });
  return ret >= 0 || Fail("cannot write the sound", ret);
}

bool VideoEncoder::Finish() {
  Impl& in = *FImpl;
  int ret = in.Track->Finish(
      [&in](AVFrame* samples) { return in.Encode(in.Sound, in.SoundStream, samples); });
  if (ret >= 0)
    ret = in.Encode(in.Sound, in.SoundStream, nullptr);
  if (ret >= 0)
    ret = in.Encode(in.Picture, in.PictureStream, nullptr);
  if (ret < 0)
    return Fail("cannot write the video", ret);
  if ((ret = av_write_trailer(in.Muxer)) < 0)
    return Fail("cannot finish the video", ret);
  if ((ret = avio_closep(&in.Muxer->pb)) < 0)
    return Fail("cannot finish the video", ret);
  return FFile.Commit(FError);
}
