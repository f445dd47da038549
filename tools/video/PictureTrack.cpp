// SPDX-License-Identifier: GPL-3.0-or-later
// A worker feeds its segments to its one encoder back to back, each from a
// forced key frame: in the encoder's own times they follow each other, and
// each packet is moved to its segment's place in the stream. A closed GOP
// keeps every packet of a segment before the next key frame, so the packets
// come out segment by segment, and their decoding times, one a picture,
// join from segment to segment as those of a single encoder would.
#include "PictureTrack.h"

#include "FfmpegLog.h"

#include <algorithm>
#include <cstring>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

void KeepRaster(void*, uint8_t*) {}

// A frame showing raster's pixels (RGB0 in memory) without copying them; the
// raster must outlive it and keep its size.
AVFrame* WrapRaster(const Raster& raster) {
  AVFrame* frame = av_frame_alloc();
  if (!frame)
    return nullptr;
  const int stride = static_cast<int>(raster.Width() * sizeof(TColor));
  auto* data = reinterpret_cast<uint8_t*>(const_cast<TColor*>(raster.Row(0)));
  frame->buf[0] = av_buffer_create(data, static_cast<std::size_t>(stride) * raster.Height(),
                                   KeepRaster, nullptr, AV_BUFFER_FLAG_READONLY);
  if (!frame->buf[0]) {
    av_frame_free(&frame);
    return nullptr;
  }
  frame->data[0] = data;
  frame->linesize[0] = stride;
  frame->width = raster.Width();
  frame->height = raster.Height();
  frame->format = AV_PIX_FMT_NE(0BGR, RGB0);
  return frame;
}

// The conversion of whole pictures into the codec's pixel format, point
// sampled (each pixel's own colour), split over threads of its own.
SwsContext* MakeConversion(int width, int height, AVPixelFormat codec, int threads) {
  SwsContext* convert = sws_alloc_context();
  if (!convert)
    return nullptr;
  av_opt_set_int(convert, "srcw", width, 0);
  av_opt_set_int(convert, "srch", height, 0);
  av_opt_set_int(convert, "src_format", AV_PIX_FMT_NE(0BGR, RGB0), 0);
  av_opt_set_int(convert, "dstw", width, 0);
  av_opt_set_int(convert, "dsth", height, 0);
  av_opt_set_int(convert, "dst_format", codec, 0);
  av_opt_set_int(convert, "sws_flags", SWS_POINT, 0);
  av_opt_set_int(convert, "threads", std::max(threads, 1), 0);
  if (sws_init_context(convert, nullptr, nullptr) < 0)
    sws_freeContext(convert), convert = nullptr;
  return convert;
}

// Pictures the ring holds when the stream is one segment: enough for the
// worker never to wait on the tick loop.
constexpr std::size_t kSingleRingPictures = 8;

} // namespace

struct PictureTrack::Worker {
  explicit Worker(const MeterPicture& picture) : Picture(picture) {}
  ~Worker() {
    av_frame_free(&Composed);
    sws_freeContext(Convert);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // A segment sent to the encoder: its index and where it starts in the
  // encoder's own times and in the stream's.
  struct Started {
    long Segment;
    long long Local, Global;
  };

  int Index = 0;
  MeterPicture Picture; // the canvas this worker composes on
  AVCodecContext* Codec = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  SwsContext* Convert = nullptr;
  AVFrame* Composed = nullptr;  // Picture's raster, as swscale's input
  bool Converted = false;       // Frame holds the backdrop: only the meter's rows change
  long Next = 0;                // the next picture it sends; guarded by the track's FLock
  std::deque<Started> Segments; // those whose packets may still come
  long long NextLocal = 0;      // the encoder's time of the next picture
  std::thread Thread;
};

PictureTrack::PictureTrack(const PicturePlan& plan, Write write)
    : FPlan(plan), FWrite(std::move(write)) {}

PictureTrack::~PictureTrack() {
  Stop(AVERROR_EXIT);
  for (auto& worker : FWorkers)
    if (worker->Thread.joinable())
      worker->Thread.join();
  for (auto& [segment, packets] : FWaiting)
    for (AVPacket* packet : packets)
      av_packet_free(&packet);
}

std::unique_ptr<PictureTrack> PictureTrack::Create(const MeterPicture& picture,
                                                   const PicturePlan& plan, const Open& open,
                                                   Write write, std::string& error) {
  std::unique_ptr<PictureTrack> track(new PictureTrack(plan, std::move(write)));
  const int encoders = plan.SegmentPictures > 0 ? std::max(plan.Encoders, 1) : 1;
  track->FPlan.Encoders = encoders;
  track->FRing.resize(plan.SegmentPictures > 0 ? static_cast<std::size_t>(encoders) *
                                                     static_cast<std::size_t>(plan.SegmentPictures)
                                               : kSingleRingPictures);
  const int width = picture.Layout().Width, height = picture.Layout().Height;
  for (int index = 0; index < encoders; ++index) {
    auto worker = std::make_unique<Worker>(picture);
    worker->Index = index;
    if (const int ret = open(std::max(plan.ThreadsPerEncoder, 1), worker->Codec); ret < 0) {
      error =
          std::string("cannot start the ") + plan.Encoder + " encoder: " + DescribeFfmpegError(ret);
      return nullptr;
    }
    // One stream states one header: segments from encoders whose headers
    // differ could not be decoded as one.
    const AVCodecContext* first = index > 0 ? track->FWorkers[0]->Codec : nullptr;
    if (first && (first->extradata_size != worker->Codec->extradata_size ||
                  (first->extradata_size > 0 &&
                   std::memcmp(first->extradata, worker->Codec->extradata,
                               static_cast<std::size_t>(first->extradata_size)) != 0))) {
      error = "the picture encoders' stream headers differ, so their segments cannot make one "
              "stream";
      return nullptr;
    }
    worker->Frame = av_frame_alloc();
    worker->Packet = av_packet_alloc();
    if (worker->Frame) {
      worker->Frame->format = worker->Codec->pix_fmt;
      worker->Frame->width = width;
      worker->Frame->height = height;
    }
    if (!worker->Frame || !worker->Packet || av_frame_get_buffer(worker->Frame, 0) < 0 ||
        !(worker->Convert =
              MakeConversion(width, height, worker->Codec->pix_fmt, plan.ConvertThreads)) ||
        !(worker->Composed = WrapRaster(worker->Picture.Picture()))) {
      error = "cannot set up the picture conversion";
      return nullptr;
    }
    track->FWorkers.push_back(std::move(worker));
  }
  for (auto& worker : track->FWorkers)
    worker->Thread = std::thread([&track = *track, &worker = *worker] { track.Run(worker); });
  return track;
}

const AVCodecContext* PictureTrack::Codec() const {
  return FWorkers.front()->Codec;
}

long PictureTrack::SegmentOf(long picture) const {
  return FPlan.SegmentPictures > 0 ? picture / FPlan.SegmentPictures : 0;
}

int PictureTrack::Add(const Raster& meter, int copies) {
  const long ring = static_cast<long>(FRing.size());
  for (int copy = 0; copy < copies; ++copy) {
    std::unique_lock<std::mutex> hold(FLock);
    // The slot's last picture must have gone into its encoder.
    const long last = FAdded - ring;
    const Worker& owner =
        *FWorkers[static_cast<std::size_t>(last < 0 ? 0 : SegmentOf(last) % FPlan.Encoders)];
    FChanged.wait(hold, [&] { return FError != 0 || last < 0 || owner.Next > last; });
    if (FError != 0)
      return FError;
    const long at = FAdded;
    hold.unlock();
    FRing[static_cast<std::size_t>(at % ring)] = meter;
    hold.lock();
    ++FAdded;
    hold.unlock();
    FChanged.notify_all();
  }
  return 0;
}

void PictureTrack::Stop(int error) {
  {
    const std::lock_guard<std::mutex> hold(FLock);
    if (FError == 0)
      FError = error;
  }
  FChanged.notify_all();
}

void PictureTrack::Run(Worker& worker) {
  const long length = FPlan.SegmentPictures;
  const long ring = static_cast<long>(FRing.size());
  int ret = 0;
  bool more = true;
  for (long segment = worker.Index; more && ret >= 0; segment += FPlan.Encoders) {
    if (length == 0 && segment > 0)
      break;
    const long start = segment * length;
    {
      const std::lock_guard<std::mutex> hold(FLock);
      worker.Next = start;
    }
    FChanged.notify_all();
    for (long picture = start; length == 0 || picture < start + length; ++picture) {
      {
        std::unique_lock<std::mutex> hold(FLock);
        FChanged.wait(hold, [&] { return FError != 0 || FEnded || FAdded > picture; });
        if (FError != 0)
          return;
        if (picture >= FAdded) {
          more = false;
          break;
        }
      }
      if (picture == start)
        worker.Segments.push_back({segment, worker.NextLocal, picture});
      const Raster& meter = FRing[static_cast<std::size_t>(picture % ring)];
      worker.Picture.Compose(meter);
      if ((ret = av_frame_make_writable(worker.Frame)) >= 0 &&
          (ret = Convert(worker, meter.Height())) >= 0) {
        worker.Frame->pts = worker.NextLocal++;
        worker.Frame->pict_type =
            length > 0 && picture == start ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        ret = Encode(worker, worker.Frame);
      }
      {
        const std::lock_guard<std::mutex> hold(FLock);
        worker.Next = picture + 1;
      }
      FChanged.notify_all();
      if (ret < 0)
        break;
    }
  }
  if (ret >= 0)
    ret = Encode(worker, nullptr);
  if (ret < 0)
    Stop(ret);
}

int PictureTrack::Convert(Worker& worker, int meterHeight) {
  if (!worker.Converted) {
    worker.Converted = true;
    return sws_scale_frame(worker.Convert, worker.Frame, worker.Composed);
  }
  // Only the meter's rows, from and to rows the conversion can start at.
  const PictureLayout& layout = worker.Picture.Layout();
  const int align = std::max(sws_receive_slice_alignment(worker.Convert), 1u);
  const int top = layout.MeterY / align * align;
  const int bottom = std::min(
      layout.Height, (layout.MeterY + meterHeight * layout.Scale + align - 1) / align * align);
  int ret = sws_frame_start(worker.Convert, worker.Frame, worker.Composed);
  if (ret >= 0)
    ret = sws_send_slice(worker.Convert, 0, static_cast<unsigned>(layout.Height));
  if (ret >= 0)
    ret = sws_receive_slice(worker.Convert, static_cast<unsigned>(top),
                            static_cast<unsigned>(bottom - top));
  sws_frame_end(worker.Convert);
  return ret;
}

int PictureTrack::Encode(Worker& worker, AVFrame* frame) {
  int ret = avcodec_send_frame(worker.Codec, frame);
  while (ret >= 0) {
    ret = avcodec_receive_packet(worker.Codec, worker.Packet);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return 0;
    if (ret >= 0)
      ret = Route(worker, worker.Packet);
  }
  return ret;
}

int PictureTrack::Route(Worker& worker, AVPacket* packet) {
  while (worker.Segments.size() > 1 && worker.Segments[1].Local <= packet->pts)
    worker.Segments.pop_front();
  if (worker.Segments.empty())
    return AVERROR_BUG;
  const Worker::Started& from = worker.Segments.front();
  const long long shift = from.Global - from.Local;
  packet->pts += shift;
  packet->dts += shift;
  const std::lock_guard<std::mutex> hold(FOrderLock);
  if (from.Segment != FNextSegment) {
    AVPacket* kept = av_packet_alloc();
    if (!kept)
      return AVERROR(ENOMEM);
    av_packet_move_ref(kept, packet);
    FWaiting[from.Segment].push_back(kept);
    return 0;
  }
  int ret = Put(packet);
  av_packet_unref(packet);
  return ret < 0 ? ret : WriteReady();
}

int PictureTrack::Put(AVPacket* packet) {
  // Checked, not assumed: the joined times must run on, one a picture.
  if (FStarted && packet->dts != FNextDts)
    return AVERROR_BUG;
  FNextDts = packet->dts + 1;
  FStarted = true;
  ++FWrittenOfNext;
  return FWrite(packet);
}

long PictureTrack::SegmentSize(long segment) {
  const std::lock_guard<std::mutex> hold(FLock);
  const long length = FPlan.SegmentPictures;
  const long start = segment * length;
  if (length > 0 && FAdded >= start + length)
    return length;
  if (!FEnded || FAdded <= start)
    return -1;
  return FAdded - start;
}

int PictureTrack::WriteReady() {
  while (FWrittenOfNext == SegmentSize(FNextSegment)) {
    ++FNextSegment;
    FWrittenOfNext = 0;
    const auto waiting = FWaiting.find(FNextSegment);
    if (waiting == FWaiting.end())
      continue;
    int ret = 0;
    for (AVPacket*& packet : waiting->second) {
      if (ret >= 0)
        ret = Put(packet);
      av_packet_free(&packet);
    }
    FWaiting.erase(waiting);
    if (ret < 0)
      return ret;
  }
  return 0;
}

int PictureTrack::Finish() {
  {
    const std::lock_guard<std::mutex> hold(FLock);
    FEnded = true;
  }
  FChanged.notify_all();
  for (auto& worker : FWorkers)
    worker->Thread.join();
  {
    const std::lock_guard<std::mutex> hold(FLock);
    if (FError != 0)
      return FError;
  }
  const std::lock_guard<std::mutex> order(FOrderLock);
  const int ret = WriteReady();
  return ret < 0 ? ret : FWaiting.empty() ? 0 : AVERROR_BUG;
}
