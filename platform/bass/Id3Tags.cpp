// SPDX-License-Identifier: GPL-3.0-or-later
// ID3 tags through libmpg123's own reader.
#include "Id3Tags.h"

#include "ByteSource.h"

#include <mpg123.h>
#include <sys/types.h>

namespace {

// Lets libmpg123 parse the tags of a ByteSource through two callbacks. ReadId3Tags first measures
// the ID3v2 tag itself, to decide whether the library may load it, then opens a temporary handle
// and copies the strings out before deleting it. A step that fails leaves the tags empty.
ssize_t ReadBytes(void* user, void* buffer, size_t size) {
  return static_cast<ssize_t>(static_cast<ByteSource*>(user)->Read(buffer, size));
}

off_t SeekBytes(void* user, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<ByteSource*>(user)->Seek(offset, whence));
}

// The size of the ID3v2 tag at the start, header included; 0 for none.
std::int64_t Id3v2Bytes(ByteSource& bytes) {
  unsigned char head[10] = {};
  if (bytes.Seek(0, SEEK_SET) != 0 || bytes.Read(head, sizeof head) != sizeof head ||
      head[0] != 'I' || head[1] != 'D' || head[2] != '3')
    return 0;
  std::int64_t size = 0;
  // Each size byte carries seven bits, highest first: 0, 0, 2, 1 make 2 * 128 + 1 = 257, so 267
  // with the header.
  for (int i = 6; i < 10; ++i)
    size = size << 7 | (head[i] & 0x7f);
  return size + 10;
}

// fill counts the closing zero byte, so a fill of 1 is an empty text.
std::string Text(const mpg123_string* text) {
  return text && text->p && text->fill > 1 ? std::string(text->p, text->fill - 1) : std::string();
}

// An ID3v1 field: up to its size, to its first zero byte, Latin-1 as UTF-8.
std::string Latin1(const char* field, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size && field[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      // Codes from 0x80 up take two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

} // namespace

FileTags ReadId3Tags(ByteSource& bytes) {
  FileTags tags;
  const bool tooLarge = Id3v2Bytes(bytes) > kMaxId3v2Bytes;
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (!handle)
    return tags;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | (tooLarge ? MPG123_SKIP_ID3V2 : 0), 0);
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // Measuring the tag moved the position, hence the seek first. mpg123_getformat makes the library
  // read as far as the first audio frame, past an ID3v2 tag, so it must come before the check for
  // metadata.
  if (bytes.Seek(0, SEEK_SET) == 0 &&
      mpg123_replace_reader_handle(handle, ReadBytes, SeekBytes, nullptr) == MPG123_OK &&
      mpg123_open_handle(handle, &bytes) == MPG123_OK &&
      mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK &&
      (mpg123_meta_check(handle) & MPG123_ID3) && mpg123_id3(handle, &v1, &v2) == MPG123_OK) {
    if (v2) {
      tags.Title = Text(v2->title);
      tags.Artist = Text(v2->artist);
      tags.Album = Text(v2->album);
    }
    // ID3v1 fills in field by field, so a title from ID3v2 can stand beside an album from ID3v1.
    if (v1) {
      if (tags.Title.empty())
        tags.Title = Latin1(v1->title, sizeof v1->title);
      if (tags.Artist.empty())
        tags.Artist = Latin1(v1->artist, sizeof v1->artist);
      if (tags.Album.empty())
        tags.Album = Latin1(v1->album, sizeof v1->album);
    }
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  static_cast<void>(bytes.Seek(0, SEEK_SET));
  return tags;
}
