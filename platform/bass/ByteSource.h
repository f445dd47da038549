// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of an encoded file, on disk or in memory, read in order with
// seeking: what the decoders pull their input from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ByteSource {
public:
  // Only regular files open; a FIFO or device is refused without blocking.
  // On failure returns null and sets error to a short reason.
  [[nodiscard]] static std::unique_ptr<ByteSource> OpenFile(const std::string& path,
                                                            std::string& error);
  // data must outlive the source.
  [[nodiscard]] static std::unique_ptr<ByteSource> FromMemory(const void* data, std::size_t size);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Bytes read (0 at the end), or -1 on a read error.
  [[nodiscard]] std::int64_t Read(void* buffer, std::size_t size);
  // whence as for lseek; returns the new position, or -1 (position unchanged).
  [[nodiscard]] std::int64_t Seek(std::int64_t offset, int whence);
  std::int64_t Tell() const { return FPosition; }
  std::int64_t Size() const { return FSize; }

private:
  ByteSource() = default;
  [[nodiscard]] std::int64_t ReadFile(unsigned char* buffer, std::size_t size);

  // Decoders ask for a few hundred bytes at a time; files are read ahead in
  // blocks of kReadAhead so that is not a system call each.
  static constexpr std::size_t kReadAhead = 64 * 1024; // bytes

  int FFd = -1;                      // -1 for memory
  std::vector<unsigned char> FAhead; // file bytes from FAheadStart, FAheadCount of them
  std::int64_t FAheadStart = 0;
  std::size_t FAheadCount = 0;
  const unsigned char* FData = nullptr; // memory only
  std::int64_t FSize = 0;               // bytes
  std::int64_t FPosition = 0;           // bytes from the start, 0..FSize
};
