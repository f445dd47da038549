// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainMp4.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Moves packets unchanged from one container to another. Open sets up both files and writes the
// new header; Packets needs that header, then copies to the end and writes the trailer. Each
// returns at its first error and leaves the releasing to the destructor, which copes with a copy
// stopped at any step.
struct Copy {
  AVFormatContext* In = nullptr;
  AVFormatContext* Out = nullptr;
  AVPacket* Packet = av_packet_alloc();

  ~Copy() {
    av_packet_free(&Packet);
    if (Out)
      avio_closep(&Out->pb);
    avformat_free_context(Out);
    avformat_close_input(&In);
  }

  int Open(const std::string& from, const std::string& to) {
    if (!Packet)
      return AVERROR(ENOMEM);
    // The prefix keeps a path with a colon in it from being read as a protocol.
    int ret = avformat_open_input(&In, ("file:" + from).c_str(), nullptr, nullptr);
    if (ret < 0)
      return ret;
    const std::string url = "file:" + to;
    if ((ret = avformat_alloc_output_context2(&Out, nullptr, "mp4", url.c_str())) < 0)
      return ret;
    Out->flags |= AVFMT_FLAG_BITEXACT; // as the fragments were written
    for (unsigned i = 0; i < In->nb_streams; ++i) {
      const AVStream* source = In->streams[i];
      AVStream* stream = avformat_new_stream(Out, nullptr);
      if (!stream)
        return AVERROR(ENOMEM);
      if ((ret = avcodec_parameters_copy(stream->codecpar, source->codecpar)) < 0)
        return ret;
      // Zero lets the muxer pick the tag that suits its own container.
      stream->codecpar->codec_tag = 0;
      stream->time_base = source->time_base;
      stream->avg_frame_rate = source->avg_frame_rate;
    }
    if ((ret = avio_open2(&Out->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr)) < 0)
      return ret;
    AVDictionary* options = nullptr;
    // The index first, so players start at once; no edit lists, as the fragments.
    av_dict_set(&options, "movflags", "+faststart+negative_cts_offsets", 0);
    av_dict_set(&options, "use_editlist", "0", 0);
    ret = avformat_write_header(Out, &options);
    av_dict_free(&options);
    return ret;
  }

  int Packets() {
    int ret;
    while ((ret = av_read_frame(In, Packet)) >= 0) {
      // Writing the header may have changed the output stream's time base, so times are converted
      // for each packet.
      av_packet_rescale_ts(Packet, In->streams[Packet->stream_index]->time_base,
                           Out->streams[Packet->stream_index]->time_base);
      Packet->pos = -1;
      if ((ret = av_interleaved_write_frame(Out, Packet)) < 0)
        return ret;
    }
    // The loop ends on any negative code; only end of file means that everything was read.
    if (ret != AVERROR_EOF)
      return ret;
    if ((ret = av_write_trailer(Out)) < 0)
      return ret;
    // Closed here because buffered bytes may fail to write only now, and the destructor drops that
    // result. It nulls pb, so the destructor's own close then does nothing.
    return avio_closep(&Out->pb);
  }
};

} // namespace

int CopyToPlainMp4(const std::string& from, const std::string& to) {
  Copy copy;
  const int ret = copy.Open(from, to);
  return ret < 0 ? ret : copy.Packets();
}
