// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

// Sets up the codec context in the order libavcodec needs: allocate, let configure fill in the
// stream's parameters, then open. An unknown name returns before codec is touched, so it must come
// in null.
int OpenEncoder(const char* name, const char* optionList, int threads, bool globalHeader,
                const std::function<void(AVCodecContext*)>& configure, AVCodecContext*& codec) {
  const AVCodec* found = avcodec_find_encoder_by_name(name);
  if (!found)
    return AVERROR_ENCODER_NOT_FOUND;
  codec = avcodec_alloc_context3(found);
  if (!codec)
    return AVERROR(ENOMEM);
  codec->thread_count = threads;
  // The same input and options give the same bytes, run after run.
  codec->flags |= AV_CODEC_FLAG_BITEXACT;
  // Runs after the thread count and bit-exact flag, so configure can override both.
  configure(codec);
  if (globalHeader)
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_parse_string(&options, optionList, "=", ":", 0);
  const int ret = avcodec_open2(codec, found, &options);
  // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed either way.
  av_dict_free(&options);
  return ret;
}
