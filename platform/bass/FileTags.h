// SPDX-License-Identifier: GPL-3.0-or-later
// What a file's tags say it is, in UTF-8; empty where they say nothing.
#pragma once

#include <string>

struct FileTags {
  std::string Title;
  std::string Artist;
  std::string Album;
};
