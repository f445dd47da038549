// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's own log kept off the terminal: its libraries report through
// av_log, which would print on standard error as they go. Instead the last
// error they logged is kept, to give the reason in our one line on failure.
#pragma once

#include <string>

// Installs the callback; call once before any other FFmpeg call.
void CaptureFfmpegLog();

// The last error FFmpeg logged since the previous call, one line without its
// trailing newline, then forgotten; empty when it logged none.
std::string TakeFfmpegError();

// The reason for FFmpeg's error code, with what its log said when that adds to it.
std::string DescribeFfmpegError(int code);
