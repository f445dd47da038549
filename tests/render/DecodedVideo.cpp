// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures are converted to RGB24 by swscale, which for the lossless RGB
// formats only reorders the bytes.
#include "DecodedVideo.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Holds the FFmpeg state for one file and turns its packets into pictures, times and samples.
// Index 0 is the picture stream and 1 the sound, in both arrays and in each method. Open must
// succeed for an index before Decode is called with it; Decode feeds the decoder and hands each
// frame that comes out to Take, which appends it to the result. Packet, Frame and Rgb are reused
// throughout, so their contents last only until the next unref.
struct Reader {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codecs[2] = {};
  int Streams[2] = {-1, -1}; // picture, sound
  AVPacket* Packet = av_packet_alloc();
  AVFrame* Frame = av_frame_alloc();
  AVFrame* Rgb = av_frame_alloc(); // swscale writes whole aligned blocks, so into its own buffer
  SwsContext* Convert = nullptr;
  std::function<bool(std::size_t)> Keep;

  // Runs on every return of DecodeVideo, also after a half-done open: each of these calls accepts
  // a null pointer.
  ~Reader() {
    sws_freeContext(Convert);
    av_frame_free(&Frame);
    av_frame_free(&Rgb);
    av_packet_free(&Packet);
    for (AVCodecContext*& codec : Codecs)
      avcodec_free_context(&codec);
    avformat_close_input(&Format);
  }

  // Fills name before the decoder is checked, so the codec is named even if it cannot be opened.
  bool Open(int index, AVMediaType type, std::string& name) {
    Streams[index] = av_find_best_stream(Format, type, -1, -1, nullptr, 0);
    if (Streams[index] < 0)
      return false;
    const AVCodecParameters* par = Format->streams[Streams[index]]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    name = avcodec_get_name(par->codec_id);
    Codecs[index] = avcodec_alloc_context3(codec);
    if (!codec || !Codecs[index] || avcodec_parameters_to_context(Codecs[index], par) < 0)
      return false;
    // As players do: the decoder then moves the times of what it skips.
    Codecs[index]->pkt_timebase = Format->streams[Streams[index]]->time_base;
    return avcodec_open2(Codecs[index], codec, nullptr) >= 0;
  }

  void Take(int index, DecodedVideo& video) {
    const AVRational tb = Format->streams[Streams[index]]->time_base;
    // Stream units become microseconds: a timestamp of 40 in a 1/1000 time base gives 40000.
    const long long us = av_rescale_q(Frame->best_effort_timestamp, tb, AVRational{1, 1000000});
    if (index == 1) {
      if (video.FirstSoundUs < 0)
        video.FirstSoundUs = us;
      video.SoundFrames += Frame->nb_samples;
      const int channels = Frame->ch_layout.nb_channels;
      if (Frame->format == AV_SAMPLE_FMT_S32) {
        const int* samples = reinterpret_cast<const int*>(Frame->data[0]);
        video.Samples.insert(video.Samples.end(), samples, samples + Frame->nb_samples * channels);
      }
      for (int i = 0; i < Frame->nb_samples; ++i)
        switch (Frame->format) {
        // Interleaved samples step by channels to stay on the first one; dividing by 2^31 brings
        // full scale to 1. Planar sound has the first channel alone in data[0], so it is indexed
        // by i.
        case AV_SAMPLE_FMT_S32:
          video.Left.push_back(static_cast<float>(
              reinterpret_cast<const int*>(Frame->data[0])[i * channels] / 2147483648.0));
          break;
        case AV_SAMPLE_FMT_FLT:
          video.Left.push_back(reinterpret_cast<const float*>(Frame->data[0])[i * channels]);
          break;
        case AV_SAMPLE_FMT_FLTP:
          video.Left.push_back(reinterpret_cast<const float*>(Frame->data[0])[i]);
          break;
        default:
          break;
        }
      return;
    }
    video.PixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(Frame->format));
    // The time is stored before Keep is asked, and a picture not kept still adds a null image, so
    // PictureUs and Pictures share their indexes.
    video.PictureUs.push_back(us);
    if (Keep && !Keep(video.Pictures.size())) {
      video.Pictures.emplace_back();
      return;
    }
    Convert = sws_getCachedContext(
        Convert, Frame->width, Frame->height, static_cast<AVPixelFormat>(Frame->format),
        Frame->width, Frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (Rgb->width != Frame->width || Rgb->height != Frame->height) {
      // The unref also resets format and size, which av_frame_get_buffer needs, so they are set
      // again after it.
      av_frame_unref(Rgb);
      Rgb->format = AV_PIX_FMT_RGB24;
      Rgb->width = Frame->width;
      Rgb->height = Frame->height;
      av_frame_get_buffer(Rgb, 0);
    }
    sws_scale(Convert, Frame->data, Frame->linesize, 0, Frame->height, Rgb->data, Rgb->linesize);
    QImage image(Frame->width, Frame->height, QImage::Format_RGB888);
    // Rows are copied one by one because both sides may pad them differently: at width 169 a row
    // has 507 bytes of colour, but QImage aligns it to 508.
    for (int y = 0; y < Frame->height; ++y)
      std::memcpy(image.scanLine(y), Rgb->data[0] + y * Rgb->linesize[0],
                  static_cast<std::size_t>(3 * Frame->width));
    video.Pictures.push_back(image);
  }

  // Sends packet (null: the end) to stream index's decoder and takes what it gives.
  bool Decode(int index, const AVPacket* packet, DecodedVideo& video) {
    if (avcodec_send_packet(Codecs[index], packet) < 0)
      return false;
    int ret;
    // One packet may give no frame or several. Taking all of them leaves the decoder ready for the
    // next packet; EAGAIN then means it wants more input, and EOF that it has been drained.
    while ((ret = avcodec_receive_frame(Codecs[index], Frame)) >= 0) {
      Take(index, video);
      av_frame_unref(Frame);
    }
    return ret == AVERROR(EAGAIN) || ret == AVERROR_EOF;
  }
};

} // namespace

// A file that cannot be opened, or lacks a decodable picture or sound stream, returns early with
// Error set. A packet that fails to decode sets Error too, but reading goes on, so the result may
// hold pictures and sound as well.
DecodedVideo DecodeVideo(const std::string& path, const std::function<bool(std::size_t)>& keep) {
  DecodedVideo video;
  Reader reader;
  reader.Keep = keep;
  if (avformat_open_input(&reader.Format, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(reader.Format, nullptr) < 0) {
    video.Error = "cannot open " + path;
    return video;
  }
  if (!reader.Open(0, AVMEDIA_TYPE_VIDEO, video.VideoCodec) ||
      !reader.Open(1, AVMEDIA_TYPE_AUDIO, video.AudioCodec)) {
    video.Error = "no picture and sound to decode";
    return video;
  }
  video.Width = reader.Codecs[0]->width;
  video.Height = reader.Codecs[0]->height;
  video.SampleRate = reader.Codecs[1]->sample_rate;
  video.VideoProfile = reader.Format->streams[reader.Streams[0]]->codecpar->profile;
  // Counts picture packets only, so sound packets in between do not shift the key indexes: keys at
  // the first and thirteenth picture packets are stored as 0 and 12.
  int picturePackets = 0;
  video.SoundFrameSize = reader.Format->streams[reader.Streams[1]]->codecpar->frame_size;
  while (av_read_frame(reader.Format, reader.Packet) >= 0) {
    if (reader.Packet->stream_index == reader.Streams[0]) {
      if (reader.Packet->flags & AV_PKT_FLAG_KEY)
        video.KeyPackets.push_back(picturePackets);
      ++picturePackets;
    }
    for (int index = 0; index < 2; ++index)
      if (reader.Packet->stream_index == reader.Streams[index] &&
          !reader.Decode(index, reader.Packet, video))
        video.Error = "a packet does not decode";
    av_packet_unref(reader.Packet);
  }
  // Decoders hold frames back, for reordering among other things. The null packet makes them give
  // up the rest, without which the last pictures or sound could be missing.
  for (int index = 0; index < 2; ++index)
    if (!reader.Decode(index, nullptr, video))
      video.Error = "the decoder does not finish";
  return video;
}
