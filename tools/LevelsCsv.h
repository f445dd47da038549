// SPDX-License-Identifier: GPL-3.0-or-later
// The band levels of every tick as CSV: frame,time_ms,b0,...,b15.
#pragma once

#include <cstdio>
#include <string>

// Every write is checked: the first one that fails makes Open, Row or Close
// return false, with Error() giving the system's reason.
class LevelsCsv {
public:
  LevelsCsv() = default;
  LevelsCsv(const LevelsCsv&) = delete;
  LevelsCsv& operator=(const LevelsCsv&) = delete;
  ~LevelsCsv();
  // Creates the file and writes the header.
  bool Open(const std::string& path);
  bool Row(long tick, long timeMs, const float* levels, int count);
  // Flushes and closes; true when nothing was open.
  bool Close();
  const std::string& Error() const { return FError; }

private:
  bool Check(bool ok);

  std::FILE* FFile = nullptr;
  std::string FError;
};
