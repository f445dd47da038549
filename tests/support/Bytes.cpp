// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bytes.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

// Reading drains a binary stream without checking it, so a missing file and an empty one look the
// same to the caller; writing checks its stream once, at the end.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so an error that shows only then, such as a full disk,
  // reaches the check below.
  out.close();
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(size);
  for (auto& v : b)
    v = static_cast<std::uint8_t>(gen());
  return b;
}
