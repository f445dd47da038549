// SPDX-License-Identifier: GPL-3.0-or-later
// Files as bytes: read whole, written whole, and deterministic noise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
Bytes ReadBytes(const std::filesystem::path& path);
// The whole file as text, byte for byte; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
// Creates or replaces the file; throws when it cannot be written.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
// size bytes of noise, the same for the same seed.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);
