// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scratch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// mkdtemp writes the unique name over the X's in pattern; removal uses an error code, so the
// destructor does not throw.
ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/spectrum-test.XXXXXX";
  if (!::mkdtemp(pattern))
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  FPath = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}
