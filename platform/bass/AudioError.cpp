// SPDX-License-Identifier: GPL-3.0-or-later
// One line per failure on standard error, written in one call so that lines
// from the playback thread and the caller's thread never interleave.
#include "AudioError.h"

#include "OneLine.h"

#include <cstdio>
#include <string>

void PrintAudioError(std::string_view message) {
  const std::string line = "audio: " + OneLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
