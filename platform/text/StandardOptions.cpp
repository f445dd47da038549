// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardOptions.h"

#include "SayFailure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Walks argv from index 1, dropping only the first --, so in "-- --" the second is returned as an
// operand.
bool ArgumentReader::Next(std::string& arg) {
  while (++FIndex < FArgc) {
    arg = FArgv[FIndex];
    if (!FOptions)
      return true;
    if (arg == "-h" || arg == "--help") {
      FAnswer.Help = true;
      return false;
    }
    if (arg == "--version") {
      FAnswer.Version = true;
      return false;
    }
    if (arg != "--")
      return true;
    FOptions = false;
  }
  return false;
}

int PrintAnswer(std::string_view text) {
  // Cleared so that an older error is not given as the reason.
  errno = 0;
  // Short text may sit in the buffer; the flush makes a full device fail here.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return 0;
  SayFailure(std::string("standard output: ") +
             (errno != 0 ? std::strerror(errno) : "write error"));
  return 1;
}
