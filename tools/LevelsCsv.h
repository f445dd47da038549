// SPDX-License-Identifier: GPL-3.0-or-later
// The band levels of every tick as CSV: frame,time_ms,b0,...,b15.
#pragma once

#include <cstdio>
#include <string>

class LevelsCsv {
public:
  ~LevelsCsv();
  // Creates the file and writes the header; false when it cannot.
  bool Open(const std::string& path);
  void Row(long tick, long timeMs, const float* levels, int count);
  // Flushes and closes; false when anything failed to reach the file.
  bool Close();

private:
  std::FILE* FFile = nullptr;
};
