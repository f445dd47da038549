// SPDX-License-Identifier: GPL-3.0-or-later
// What the code under test writes to standard error (file descriptor 2, so
// both C stdio and raw writes are caught).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Captures from construction until Take() or destruction.
class StderrCapture {
public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Stops capturing and returns what was written; empty after the first call.
  std::string Take();

private:
  int FSaved = -1;
  std::FILE* FFile = nullptr;
};

// Everything written to standard error while body runs.
std::string CaptureStderr(const std::function<void()>& body);
