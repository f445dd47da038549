// SPDX-License-Identifier: GPL-3.0-or-later
// Starting a libavcodec encoder the way every stream of a video wants it:
// bit-exact, on a given number of threads, with the format's options.
#pragma once

#include <functional>

struct AVCodecContext;

// Starts the encoder called name on threads threads with the options
// ("key=value:key=value") after configure has set what it is to take;
// globalHeader asks for the codec's headers in its extradata, as containers
// with one header for the stream want. 0, or libavcodec's error code; codec
// is set (to be freed by the caller) even on failure.
int OpenEncoder(const char* name, const char* optionList, int threads, bool globalHeader,
                const std::function<void(AVCodecContext*)>& configure, AVCodecContext*& codec);
