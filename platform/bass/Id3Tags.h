// SPDX-License-Identifier: GPL-3.0-or-later
// The title, artist and album of an MP3 file's ID3v2 tag (or else its ID3v1
// tag), read by libmpg123 on a handle of their own, so the handle that
// decodes keeps skipping the tags unread.
#pragma once

#include "FileTags.h"

#include <cstdint>

class ByteSource;

// A tag larger than this is not read (most of such a tag is pictures),
// bytes: libmpg123 reads a tag whole into memory to parse it.
inline constexpr std::int64_t kMaxId3v2Bytes = 16 * 1024 * 1024;

// Reads from the start of bytes and leaves the position there again.
[[nodiscard]] FileTags ReadId3Tags(ByteSource& bytes);
