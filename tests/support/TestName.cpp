// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestName.h"

#include <cctype>

// Maps byte by byte and keeps the length: "44.1 kHz" becomes "44_1_kHz".
std::string TestName(std::string_view description) {
  std::string name(description);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  return name;
}
