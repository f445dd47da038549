// SPDX-License-Identifier: GPL-3.0-or-later
// The picture, whose raster memory is RGB0, is converted by swscale to what
// the codec takes: 4:2:0 YUV for H.264 and VP9, BGR0 (still RGB, so
// lossless) for FFV1. Composing, converting and encoding the pictures run on
// the picture track's workers, the sound's resampling and encoding on one
// more thread, so that none waits for another on the thread that draws the
// meter.
#include "VideoEncoder.h"

#include "BackgroundWorker.h"
#include "FfmpegLog.h"
#include "Frame.h"
#include "OpenEncoder.h"
#include "PictureTrack.h"
#include "PlainMp4.h"
#include "SoundTrack.h"
#include "VideoFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <malloc.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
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

// An .mp4 picture of at most this many pixels is cut in segments, made by
// kSegmentEncoders encoders on kSegmentThreads threads each. Every x264
// encoder holds some 60 bytes a pixel whatever its threads, small beside the
// rest at these sizes, while one encoder alone leaves most cores idle. At
// 1080 x 1920 and beyond, a second encoder would take more memory than the
// whole run may: there one encoder runs on kLargeThreads threads, its
// lookahead (the part that cannot keep up otherwise) on as many.
constexpr long kMaxSegmentedPixels = 1280L * 720L;
constexpr unsigned kSegmentEncoders = 3;
constexpr unsigned kSegmentThreads = 3;
constexpr unsigned kLargeThreads = 6;
// Threads converting a large picture, beside its encoder.
constexpr unsigned kLargeConvertThreads = 4;

unsigned Cores() {
  return std::max(std::thread::hardware_concurrency(), 1u);
}

int EncoderThreads() {
  return static_cast<int>(std::min(Cores(), kMaxEncoderThreads));
}

// How the picture stream is cut and spread over encoders, by the format,
// the picture's size and the cores there are.
PicturePlan ChoosePicturePlan(const VideoFormat& format, int width, int height) {
  const unsigned cores = Cores();
  PicturePlan plan;
  plan.Encoder = format.VideoCodec;
  plan.ThreadsPerEncoder = EncoderThreads();
  plan.ConvertThreads = static_cast<int>(std::min(cores, kLargeConvertThreads));
  if (format.SegmentPictures <= 0)
    return plan;
  if (static_cast<long>(width) * height > kMaxSegmentedPixels) {
    plan.ThreadsPerEncoder = static_cast<int>(std::min(cores, kLargeThreads));
    return plan;
  }
  const unsigned encoders = std::clamp(cores / 2, 1u, kSegmentEncoders);
  plan.Encoders = static_cast<int>(encoders);
  plan.ThreadsPerEncoder = static_cast<int>(std::clamp(cores / encoders, 1u, kSegmentThreads));
  plan.SegmentPictures = format.SegmentPictures;
  plan.ConvertThreads = 1;
  return plan;
}

// The format's picture options with those for threads threads.
std::string PictureOptions(const VideoFormat& format, int threads, bool noReordering) {
  std::string options = format.VideoOptions;
  std::string threaded = format.ThreadedOptions;
  const std::string mark = "THREADS";
  if (const auto at = threaded.find(mark); at != std::string::npos)
    threaded.replace(at, mark.size(), std::to_string(threads));
  if (!threaded.empty())
    options += ":" + threaded;
  return noReordering ? options + ":bf=0" : options;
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
  AVCodecContext* Sound = nullptr;
  AVStream* PictureStream = nullptr;
  AVStream* SoundStream = nullptr;
  AVPacket* SoundPacket = nullptr;
  AVRational PictureTimeBase{1, kFramesPerSecond};
  std::unique_ptr<PictureTrack> Pictures;
  // The sound is resampled and encoded on a thread of its own, beside the
  // picture's workers: Track and Sound are used there only, until Finish
  // has waited for the last job. Both write packets, one at a time.
  std::unique_ptr<SoundTrack> Track;
  std::unique_ptr<BackgroundWorker> SoundWorker;
  std::atomic<int> SoundError{0}; // the first error of the sound thread
  std::mutex MuxLock;
  bool PicturesStarted = false;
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
    Pictures.reset();    // stops the picture's workers
    Track.reset();
    av_packet_free(&SoundPacket);
    avcodec_free_context(&Sound);
  }

  // Writes one packet of the codec's time base on stream.
  int Write(AVPacket* packet, AVRational timeBase, AVStream* stream) {
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    packet->stream_index = stream->index;
    const std::lock_guard<std::mutex> hold(MuxLock);
    return av_interleaved_write_frame(Muxer, packet);
  }

  // Sends one frame of sound (null: the end) and writes every packet it gives.
  int EncodeSound(AVFrame* frame) {
    int ret = avcodec_send_frame(Sound, frame);
    while (ret >= 0) {
      ret = avcodec_receive_packet(Sound, SoundPacket);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return 0;
      if (ret < 0)
        break;
      if (DelayInContainer || LeadInFrames > 0) {
        SoundPacket->pts += Sound->initial_padding;
        SoundPacket->dts += Sound->initial_padding;
      }
      ret = Write(SoundPacket, Sound->time_base, SoundStream);
    }
    return ret;
  }

  bool GlobalHeader() const { return (Muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0; }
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
  video->FWidth = settings.Picture->Layout().Width;
  video->FHeight = settings.Picture->Layout().Height;
  std::string url;
  if (!video->OpenOutput(path, *settings.Format, url, error) ||
      !video->OpenCodecs(settings, error) || !video->StartContainer(url, *settings.Format, error))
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
    codec->time_base = in.PictureTimeBase;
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
  const bool globalHeader = in.GlobalHeader();
  const auto openPicture = [&](int threads, AVCodecContext*& codec) {
    return OpenEncoder(format.VideoCodec, PictureOptions(format, threads, in.NoReordering).c_str(),
                       threads, globalHeader, picture, codec);
  };
  in.Pictures = PictureTrack::Create(
      *settings.Picture, ChoosePicturePlan(format, FWidth, FHeight), openPicture,
      [&in](AVPacket* packet) { return in.Write(packet, in.PictureTimeBase, in.PictureStream); },
      error);
  if (!in.Pictures)
    return false;
  in.PictureStream = avformat_new_stream(in.Muxer, nullptr);
  int ret = in.PictureStream ? 0 : AVERROR(ENOMEM);
  if (ret >= 0) {
    in.PictureStream->time_base = in.PictureTimeBase;
    in.PictureStream->avg_frame_rate = AVRational{kFramesPerSecond, 1};
    ret = avcodec_parameters_from_context(in.PictureStream->codecpar, in.Pictures->Codec());
  }
  if (ret >= 0)
    ret = OpenEncoder(format.AudioCodec, format.AudioOptions, EncoderThreads(), globalHeader, sound,
                      in.Sound);
  if (ret >= 0 && !(in.SoundStream = avformat_new_stream(in.Muxer, nullptr)))
    ret = AVERROR(ENOMEM);
  if (ret >= 0) {
    in.SoundStream->time_base = in.Sound->time_base;
    ret = avcodec_parameters_from_context(in.SoundStream->codecpar, in.Sound);
  }
  if (ret >= 0 && !(in.SoundPacket = av_packet_alloc()))
    ret = AVERROR(ENOMEM);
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
  // Packets wait to be interleaved until every stream has one, however far
  // apart their times: the picture's segments come late by design, by a
  // bounded number of pictures.
  in.Muxer->max_interleave_delta = 0;
  ret = avformat_write_header(in.Muxer, &options);
  av_dict_free(&options);
  if (ret < 0) {
    error = DescribeFfmpegError(ret);
    return false;
  }
  in.HeaderWritten = true;
  return true;
}

bool VideoEncoder::AddMeter(const Raster& meter) {
  Impl& in = *FImpl;
  // The first tick's picture is the resting meter: it is also the lead-in.
  const int copies = in.PicturesStarted ? 1 : 1 + in.LeadInFrames;
  in.PicturesStarted = true;
  if (const int ret = in.Pictures->Add(meter, copies); ret < 0)
    return Fail("cannot write the picture", ret);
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
  in.SoundWorker->Post(
      [&in, samples = std::vector<float>(stereo, stereo + kFrameChannels * frames)] {
        if (in.SoundError.load() != 0)
          return;
        const int ret = in.Track->Add(samples.data(), samples.size() / kFrameChannels,
                                      [&in](AVFrame* frame) { return in.EncodeSound(frame); });
        if (ret < 0)
          in.SoundError.store(ret);
      });
  return true;
}

bool VideoEncoder::Finish() {
  Impl& in = *FImpl;
  int ret = in.Pictures->Finish();
  if (ret < 0)
    return Fail("cannot write the picture", ret);
  if (in.SoundWorker)
    in.SoundWorker->Wait();
  ret = in.SoundError.load();
  if (ret < 0)
    return Fail("cannot write the sound", ret);
  ret = in.Track->Finish([&in](AVFrame* samples) { return in.EncodeSound(samples); });
  if (ret >= 0)
    ret = in.EncodeSound(nullptr);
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
