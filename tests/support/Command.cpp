// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include <array>
#include <cstdio>

// Quotes words for the shell and collects a command's output. Between single quotes sh expands
// nothing, so only the quote itself needs care: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A failed start gives the same empty string as a silent command.
  if (!pipe)
    return out;
  std::array<char, 4096> chunk;
  std::size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    out.append(chunk.data(), got);
  ::pclose(pipe);
  return out;
}
