// SPDX-License-Identifier: GPL-3.0-or-later
// The callback runs on whichever thread logs (the encoders have threads of
// their own), so the kept message is guarded by a mutex.
#include "FfmpegLog.h"

#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {

std::mutex gLock;
std::string gLastError; // guarded by gLock

void Keep(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR)
    return;
  char line[1024];
  int prefix = 0;
  av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
  std::string text = line;
  // The line's own end goes; anything else it holds is escaped with the rest
  // of our message when it is shown.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  if (text.empty())
    return;
  const std::lock_guard<std::mutex> hold(gLock);
  gLastError = text;
}

} // namespace

void CaptureFfmpegLog() {
  av_log_set_callback(Keep);
}

std::string TakeFfmpegError() {
  const std::lock_guard<std::mutex> hold(gLock);
  std::string text;
  text.swap(gLastError);
  return text;
}

std::string DescribeFfmpegError(int code) {
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, reason, sizeof reason);
  const std::string logged = TakeFfmpegError();
  if (logged.empty() || code == AVERROR(ENOSPC) || code == AVERROR(EFBIG))
    return reason;
  return std::string(reason) + " (" + logged + ")";
}
