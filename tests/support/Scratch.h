// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder for one test's files, removed with its content at the end.
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
public:
  // Under /tmp, so a socket path inside it stays short. Throws when the
  // folder cannot be made.
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The path of name inside the folder.
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};
