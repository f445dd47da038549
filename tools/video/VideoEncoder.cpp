// SPDX-License-Identifier: GPL-3.0-or-later
// The picture, whose raster memory is RGB0, is converted once by swscale to
// what the codec takes: 4:2:0 YUV for H.264 and VP9, BGR0 (still RGB, so lossless)
// for FFV1. The picture encoder runs on up to 8 threads of its own;
// the sound is resampled and encoded on one more, so that neither waits for
// the other on the thread that draws the meter.
#include "VideoEncoder.h"

#include "BackgroundWorker.h"
#include "FfmpegLog.h"
#include "Frame.h"
#include "PlainMp4.h"
#include "SoundTrack.h"
#include "VideoFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Ticks of sound the sound thread may lag behind the picture: enough to ride
// out a slow moment of either encoder, few enough that memory stays flat.
constexpr std::size_t kSoundJobsAhead = 64;

// Each thread of a picture encoder holds pictures of its own in flight (x264
// some 85 MB a thread at 3840 x 2160), so their number is what bounds memory
// at large sizes; past 8 they hardly add speed here, where the encoder
// shares the machine with the meter and the sound.
constexpr unsigned kMaxEncoderThreads = 8;

int EncoderThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxEncoderThreads));
}

AVSampleFormat SampleFormatOf(SoundSamples samples) {
  switch (samples) {
  case SoundSamples::PlanarFloat:
    return AV_SAMPLE_FMT_FLTP;
  case SoundSamples::Int24:
    return AV_SAMPLE_FMT_S32;
  case SoundSamples::Float:
    break;
  }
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
  AVPacket* PicturePacket = nullptr;
  AVPacket* SoundPacket = nullptr;
  SwsContext* Convert = nullptr;
  // The sound is resampled and encoded on a thread of its own, beside the
  // picture: Track and Sound are used there only, until Finish has waited
  // for the last job. Both threads write packets, one at a time.
  std::unique_ptr<SoundTrack> Track;
  std::unique_ptr<BackgroundWorker> SoundWorker;
  std::atomic<int> SoundError{0}; // the first error of the sound thread
  std::mutex MuxLock;
  long long NextFrame = 0;
  bool HeaderWritten = false;
  // Matroska states the sound codec's delay (CodecDelay) and players take it
  // off every time. Its muxer up to libavformat 59.30 took sound before 0
  // for a fault and moved every stream later by that delay; there the sound
  // keeps the times it had before libavcodec took the delay off. Later
  // muxers write times before 0 as they are.
  bool DelayInContainer = false;
  // Frames of the resting meter shown before the first tick (VideoFormat).
  int LeadInFrames = 0;
  // Pictures encoded in the order they are shown. An .mp4 left in fragments
  // (written into a pipe) starts its picture at the first one decoded, so a
  // B-frame's reordering would move every picture later than its sound; the
  // plain file made from fragments starts at the first one shown.
  bool NoReordering = false;
  // The output's own descriptor, where it is a pipe or a device; libavformat
  // writes to it but leaves it open.
  int DirectFd = -1;

  ~Impl() {
    FreeEncoders();
    if (Muxer)
      avio_closep(&Muxer->pb);
    avformat_free_context(Muxer);
    if (DirectFd >= 0)
      ::close(DirectFd);
  }

  void FreeEncoders() {
    SoundWorker.reset(); // first: its job in hand may still be encoding
    Track.reset();
    sws_freeContext(Convert);
    Convert = nullptr;
    av_packet_free(&PicturePacket);
    av_packet_free(&SoundPacket);
    av_frame_free(&Frame);
    avcodec_free_context(&Picture);
    avcodec_free_context(&Sound);
  }

  // Sends one frame (null: the end) and writes every packet it gives.
  int Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    AVPacket* packet = codec == Sound ? SoundPacket : PicturePacket;
    int ret = avcodec_send_frame(codec, frame);
    while (ret >= 0) {
      ret = avcodec_receive_packet(codec, packet);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return 0;
      if (ret < 0)
        break;
      if (codec == Sound && (DelayInContainer || LeadInFrames > 0)) {
        packet->pts += codec->initial_padding;
        packet->dts += codec->initial_padding;
      }
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const std::lock_guard<std::mutex> hold(MuxLock);
      ret = av_interleaved_write_frame(Muxer, packet);
    }
    return ret;
  }

  // Starts the encoder called name with the options ("key=value:...") on a
  // stream of its own, after configure has set what it is to take.
  int OpenCodec(const char* name, const char* optionList, AVCodecContext*& codec, AVStream*& stream,
                const std::function<void(AVCodecContext*)>& configure) {
    const AVCodec* found = avcodec_find_encoder_by_name(name);
    if (!found)
      return AVERROR_ENCODER_NOT_FOUND;
    codec = avcodec_alloc_context3(found);
    stream = avformat_new_stream(Muxer, nullptr);
    if (!codec || !stream)
      return AVERROR(ENOMEM);
    codec->thread_count = EncoderThreads();
    // The same input and options give the same bytes, run after run.
    codec->flags |= AV_CODEC_FLAG_BITEXACT;
    configure(codec);
    if (Muxer->oformat->flags & AVFMT_GLOBALHEADER)
      codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_parse_string(&options, optionList, "=", ":", 0);
    if (&codec == &Picture && NoReordering)
      av_dict_set(&options, "bf", "0", 0);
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
  video->FWidth = settings.Width;
  video->FHeight = settings.Height;
  std::string url;
  if (!video->OpenOutput(path, *settings.Format, url, error) ||
      !video->OpenCodecs(settings, error) || !video->OpenPicture(error) ||
      !video->StartContainer(url, *settings.Format, error))
    return nullptr;
  return video;
}

bool VideoEncoder::OpenOutput(const std::string& path, const VideoFormat& format, std::string& url,
                              std::string& error) {
  Impl& in = *FImpl;
  const int fd = FFile.Create(path, error);
  if (fd < 0)
    return false;
  if (FFile.Direct()) {
    // A pipe or a device is written as it goes, through the descriptor
    // open on it: opened again by name, a pipe's reader would already
    // have seen its end, and the second open would wait for another.
    in.DirectFd = fd;
    url = "pipe:" + std::to_string(fd);
  } else {
    ::close(fd); // libavformat opens it again by name
    if (format.Fragmented) {
      const int fragments = FFragments.Create(path, error);
      if (fragments < 0)
        return false;
      ::close(fragments);
    }
    url = "file:" + (format.Fragmented ? FFragments.Path() : FFile.Path());
  }
  in.NoReordering = format.Fragmented && FFile.Direct();
  const int ret = avformat_alloc_output_context2(&in.Muxer, nullptr, format.Container, url.c_str());
  if (ret < 0 || !in.Muxer) {
    error = "cannot make the container: " + DescribeFfmpegError(ret < 0 ? ret : AVERROR(ENOMEM));
    return false;
  }
  // No random identifiers, no date and no library version in the container.
  in.Muxer->flags |= AVFMT_FLAG_BITEXACT;
  return true;
}

bool VideoEncoder::OpenCodecs(const Settings& settings, std::string& error) {
  Impl& in = *FImpl;
  const VideoFormat& format = *settings.Format;
  const auto picture = [&](AVCodecContext* codec) {
    codec->width = FWidth;
    codec->height = FHeight;
    codec->time_base = AVRational{1, kFramesPerSecond};
    codec->framerate = AVRational{kFramesPerSecond, 1};
    codec->pix_fmt = format.Subsampled ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR0;
    if (format.Subsampled) { // what swscale converts to: BT.601 in the limited range
      codec->color_range = AVCOL_RANGE_MPEG;
      codec->colorspace = AVCOL_SPC_SMPTE170M;
      codec->color_primaries = AVCOL_PRI_BT709;
      codec->color_trc = AVCOL_TRC_IEC61966_2_1;
    }
  };
  const int soundRate = format.AudioRate > 0 ? format.AudioRate : settings.SoundRate;
  const auto sound = [&](AVCodecContext* codec) {
    codec->sample_rate = soundRate;
    codec->sample_fmt = SampleFormatOf(format.Samples);
    if (format.Samples == SoundSamples::Int24)
      codec->bits_per_raw_sample = 24;
    codec->time_base = AVRational{1, soundRate};
    static_assert(kFrameChannels == 2, "the sound is the library's stereo");
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&codec->ch_layout, &stereo);
  };
  int ret =
      in.OpenCodec(format.VideoCodec, format.VideoOptions, in.Picture, in.PictureStream, picture);
  if (ret < 0) {
    error = std::string("cannot start the ") + format.VideoCodec +
            " encoder: " + DescribeFfmpegError(ret);
    return false;
  }
  in.PictureStream->avg_frame_rate = in.Picture->framerate;
  ret = in.OpenCodec(format.AudioCodec, format.AudioOptions, in.Sound, in.SoundStream, sound);
  if (ret < 0) {
    error = std::string("cannot start the ") + format.AudioCodec +
            " encoder: " + DescribeFfmpegError(ret);
    return false;
  }
  // The lead-in's sound is its time less the encoder's priming, which the
  // sound's times then take in: the first sample heard is the file's first
  // as the first tick shows.
  in.LeadInFrames = format.LeadInFrames;
  const long long leadInSound =
      static_cast<long long>(format.LeadInFrames) * soundRate / kFramesPerSecond -
      (format.LeadInFrames > 0 ? in.Sound->initial_padding : 0);
  if (leadInSound < 0) {
    error = std::string("the ") + format.AudioCodec + " encoder's delay is longer than the lead-in";
    return false;
  }
  in.Track = SoundTrack::Create(in.Sound, settings.SoundRate, static_cast<std::size_t>(leadInSound),
                                error);
  return in.Track != nullptr;
}

bool VideoEncoder::OpenPicture(std::string& error) {
  Impl& in = *FImpl;
  in.Frame = av_frame_alloc();
  in.PicturePacket = av_packet_alloc();
  in.SoundPacket = av_packet_alloc();
  if (!in.Frame || !in.PicturePacket || !in.SoundPacket) {
    error = "out of memory";
    return false;
  }
  in.Frame->format = in.Picture->pix_fmt;
  in.Frame->width = FWidth;
  in.Frame->height = FHeight;
  in.Convert = sws_getContext(FWidth, FHeight, AV_PIX_FMT_NE(0BGR, RGB0), FWidth, FHeight,
                              in.Picture->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
  if (av_frame_get_buffer(in.Frame, 0) < 0 || !in.Convert) {
    error = "cannot set up the picture conversion";
    return false;
  }
  return true;
}

bool VideoEncoder::StartContainer(const std::string& url, const VideoFormat& format,
                                  std::string& error) {
  Impl& in = *FImpl;
  int ret = avio_open2(&in.Muxer->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
  if (ret < 0) {
    error = DescribeFfmpegError(ret);
    return false;
  }
  AVDictionary* options = nullptr;
  av_dict_parse_string(&options, format.MuxerOptions, "=", ":", 0);
  in.DelayInContainer =
      format.StatesCodecDelay && LIBAVFORMAT_VERSION_INT <= AV_VERSION_INT(59, 30, 100);
  ret = avformat_write_header(in.Muxer, &options);
  av_dict_free(&options);
  if (ret < 0) {
    error = DescribeFfmpegError(ret);
    return false;
  }
  in.HeaderWritten = true;
  return true;
}

bool VideoEncoder::AddPicture(const Raster& picture) {
  Impl& in = *FImpl;
  int ret = av_frame_make_writable(in.Frame);
  if (ret < 0)
    return Fail("cannot encode the picture", ret);
  const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(picture.Row(0))};
  const int stride[4] = {static_cast<int>(FWidth * sizeof(TColor))};
  sws_scale(in.Convert, source, stride, 0, FHeight, in.Frame->data, in.Frame->linesize);
  // The first tick's picture is the resting meter: it is also the lead-in.
  for (int copy = in.NextFrame == 0 ? in.LeadInFrames : 0; copy >= 0; --copy) {
    if (copy < in.LeadInFrames && (ret = av_frame_make_writable(in.Frame)) < 0)
      return Fail("cannot encode the picture", ret);
    in.Frame->pts = in.NextFrame++;
    if ((ret = in.Encode(in.Picture, in.PictureStream, in.Frame)) < 0)
      return Fail("cannot write the picture", ret);
  }
  return true;
}

bool VideoEncoder::AddSound(const float* stereo, std::size_t frames) {
  Impl& in = *FImpl;
  if (const int ret = in.SoundError.load())
    return Fail("cannot write the sound", ret);
  if (frames == 0)
    return true;
  if (!in.SoundWorker)
    in.SoundWorker = std::make_unique<BackgroundWorker>(kSoundJobsAhead);
  in.SoundWorker->Post([&in,
                        samples = std::vector<float>(stereo, stereo + kFrameChannels * frames)] {
    if (in.SoundError.load() != 0)
      return;
    const int ret =
        in.Track->Add(samples.data(), samples.size() / kFrameChannels,
                      [&in](AVFrame* frame) { return in.Encode(in.Sound, in.SoundStream, frame); });
    if (ret < 0)
      in.SoundError.store(ret);
  });
  return true;
}

bool VideoEncoder::Finish() {
  Impl& in = *FImpl;
  if (in.SoundWorker)
    in.SoundWorker->Wait();
  int ret = in.SoundError.load();
  if (ret < 0)
    return Fail("cannot write the sound", ret);
  ret = in.Track->Finish(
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
  if (!FFragments.Path().empty()) {
    // The copy's index grows with the length; what the encoders held goes
    // back to the system first, so the copy fits in it.
    in.FreeEncoders();
    malloc_trim(0);
    if ((ret = CopyToPlainMp4(FFragments.Path(), FFile.Path())) < 0)
      return Fail("cannot finish the video", ret);
    FFragments.Discard();
  }
  return FFile.Commit(FError);
}
