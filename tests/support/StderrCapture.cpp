// SPDX-License-Identifier: GPL-3.0-or-later
#include "StderrCapture.h"

#include <stdexcept>
#include <unistd.h>

// Points descriptor 2 at an unnamed temporary file, which Take() reads back after restoring the
// saved descriptor; the destructor can call Take() again because a negative FSaved makes it return
// at once.
StderrCapture::StderrCapture() {
  std::fflush(stderr);
  FFile = std::tmpfile();
  if (!FFile)
    throw std::runtime_error("tmpfile failed");
  FSaved = ::dup(2);
  ::dup2(::fileno(FFile), 2);
}

std::string StderrCapture::Take() {
  if (FSaved < 0)
    return {};
  // Text still buffered in stdio must reach the file before descriptor 2 is switched back.
  std::fflush(stderr);
  ::dup2(FSaved, 2);
  ::close(FSaved);
  FSaved = -1;
  std::string text;
  std::rewind(FFile);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, FFile)) > 0)
    text.append(buf, n);
  std::fclose(FFile);
  FFile = nullptr;
  return text;
}

StderrCapture::~StderrCapture() {
  Take();
}

std::string CaptureStderr(const std::function<void()>& body) {
  StderrCapture capture;
  body();
  return capture.Take();
}
