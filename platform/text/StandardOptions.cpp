// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardOptions.h"

// FIndex starts at 0 and is raised before each read, so FArgv[0] is skipped. After the first --,
// even --help or another -- is returned.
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
