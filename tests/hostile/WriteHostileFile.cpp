// SPDX-License-Identifier: GPL-3.0-or-later
// write-hostile-file NAME PATH: writes the hostile table's file NAME to PATH,
// for the tests that run the real player on it.
#include "HostileFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write-hostile-file NAME PATH\n");
    return 2;
  }
  for (const HostileFile& file : HostileFiles()) {
    if (file.name != argv[1])
      continue;
    std::FILE* out = std::fopen(argv[2], "wb");
    const bool written =
        out && std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
    if (!out || std::fclose(out) != 0 || !written) {
      std::perror(argv[2]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "write-hostile-file: no file %s in the table\n", argv[1]);
  return 1;
}
