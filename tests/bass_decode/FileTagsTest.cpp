// SPDX-License-Identifier: GPL-3.0-or-later
// The title, artist and album a file's tags give, in every format whose
// tags libsndfile writes (ID3v2 for MP3, RIFF INFO, AIFF, Vorbis comments),
// an MP3 with only an ID3v1 tag, and a file with none.
#include "Bytes.h"
#include "EncodedSound.h"
#include "FrameSource.h"
#include "Scratch.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// A second of the test tone with the three tags set (none when title is empty).
void WriteTagged(const std::string& path, int format, int rate, const char* title,
                 const char* artist, const char* album) {
  WriteSound(path, {format, rate, 2, -1, title, artist, album}, rate,
             [rate](long i, int c) { return Tone(i, c, rate); });
}

FileTags TagsOf(const std::string& path) {
  std::string error;
  auto source = FrameSource::OpenFile(path, 44100, error);
  EXPECT_TRUE(source) << error;
  return source ? source->Tags() : FileTags{};
}

struct TagCase {
  const char* Name;
  int Format;
  int Rate;
  // libsndfile hands an MP3's text to LAME, which writes it into ID3v2 as
  // Latin-1: so it is given in Latin-1 there.
  bool Latin1 = false;
};

class FileTagsOf : public testing::TestWithParam<TagCase> {};

TEST_P(FileTagsOf, TitleArtistAndAlbumAsTheFileGivesThem) {
  const TagCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("tagged");
  if (c.Latin1)
    WriteTagged(path, c.Format, c.Rate, "T\xf6n 1", "\xc6r\xf8 Band", "Live");
  else
    WriteTagged(path, c.Format, c.Rate, "Tön 1", "Ærø Band", "音楽");
  const FileTags tags = TagsOf(path);
  EXPECT_EQ(tags.Title, "Tön 1");
  EXPECT_EQ(tags.Artist, "Ærø Band");
  EXPECT_EQ(tags.Album, c.Latin1 ? "Live" : "音楽");

  const std::string bare = dir.File("bare");
  WriteTagged(bare, c.Format, c.Rate, "", "", "");
  const FileTags none = TagsOf(bare);
  EXPECT_EQ(none.Title + none.Artist + none.Album, "");
}

INSTANTIATE_TEST_SUITE_P(, FileTagsOf,
                         testing::Values(TagCase{"mp3", kMp3, 44100, true},
                                         TagCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
                                         TagCase{"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
                                         TagCase{"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000}),
                         [](const testing::TestParamInfo<TagCase>& c) { return c.param.Name; });

// WAV and AIFF carry their text in 8-bit chunks: ASCII here.
TEST(FileTags, RiffInfoAndAiffText) {
  ScratchDir dir;
  for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16}) {
    const std::string path = dir.File("tagged");
    WriteTagged(path, format, 44100, "Take 2", "The Band", "Live");
    const FileTags tags = TagsOf(path);
    EXPECT_EQ(tags.Title, "Take 2") << std::hex << format;
    EXPECT_EQ(tags.Artist, "The Band") << std::hex << format;
  }
}

// An ID3v1 tag at the end of an MP3 that has no other: Latin-1, as UTF-8.
TEST(FileTags, Id3v1AtTheEndOfAnMp3) {
  ScratchDir dir;
  const std::string path = dir.File("v1.mp3");
  WriteTagged(path, kMp3, 44100, "", "", "");
  Bytes tag(128, '\0');
  std::memcpy(tag.data(), "TAG", 3);
  std::memcpy(tag.data() + 3, "Caf\xe9", 4); // title
  std::memcpy(tag.data() + 33, "Band  ", 6); // artist, padded with spaces
  std::memcpy(tag.data() + 63, "Album", 5);
  Bytes file = ReadBytes(path);
  file.insert(file.end(), tag.begin(), tag.end());
  WriteBytes(path, file);
  const FileTags tags = TagsOf(path);
  EXPECT_EQ(tags.Title, "Café");
  EXPECT_EQ(tags.Artist, "Band");
  EXPECT_EQ(tags.Album, "Album");
}

} // namespace
