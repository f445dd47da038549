// SPDX-License-Identifier: GPL-3.0-or-later
// The band levels of every tick as CSV: frame,time_ms,b0,...,b15.
#pragma once

#include "TemporaryFile.h"

#include <cstdio>
#include <string>

// Every write is checked: the first one that fails makes Open, Row or Close
// return false, with Error() giving the system's reason. A file is written
// under a temporary name and appears under its own only once whole, at Close;
// a run that fails or is interrupted leaves no file and an earlier one as it
// was. Standard output is written as it goes.
class LevelsCsv {
public:
  LevelsCsv() = default;
  LevelsCsv(const LevelsCsv&) = delete;
  LevelsCsv& operator=(const LevelsCsv&) = delete;
  ~LevelsCsv();
  // Starts the file at path, or standard output for "-", with the header.
  bool Open(const std::string& path);
  bool Row(long tick, long timeMs, const float* levels, int count);
  // Flushes, closes and puts the file in place; true when nothing was open.
  bool Close();
  const std::string& Error() const { return FError; }

private:
  bool Check(bool ok);

  std::FILE* FFile = nullptr;
  TemporaryFile FTemporary; // unused for standard output
  std::string FError;
};
