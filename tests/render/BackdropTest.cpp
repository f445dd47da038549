// SPDX-License-Identifier: GPL-3.0-or-later
// What lies around the meter on a canvas, read back from the frames: a
// picture file covers the canvas cropped at its centre, never stretched;
// the audio file's own picture (an MP3's ID3 APIC, a FLAC PICTURE block, an
// Ogg Vorbis or Opus METADATA_BLOCK_PICTURE comment) is found as FFmpeg's
// demuxers give it; the title line is "Artist — Title"
// from the tags unless told, drawn in any script, and absent when empty.
#include "Bytes.h"
#include "EncodedSound.h"
#include "FrameName.h"
#include "RenderRun.h"
#include "Scratch.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sndfile.h>
#include <string>

namespace {

// A 320 x 240 canvas holds the meter at scale 1 at (74, 88), the title's
// line (20 pixels) just above it.
constexpr int kTitleTop = 68, kTitleHeight = 20;

Bytes Png(const QImage& image, const char* format = "PNG") {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(bytes.begin(), bytes.end());
}

QImage Solid(QRgb colour) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

void Append(Bytes& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
}

void AppendBigEndian(Bytes& to, std::uint32_t value, int bytes = 4) {
  for (int i = bytes - 1; i >= 0; --i)
    to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An ID3v2.3 frame: id, size, no flags, content.
void Id3Frame(Bytes& tag, const char* id, const Bytes& content) {
  Append(tag, id);
  AppendBigEndian(tag, static_cast<std::uint32_t>(content.size()));
  AppendBigEndian(tag, 0, 2);
  tag.insert(tag.end(), content.begin(), content.end());
}

Bytes Latin1Text(const std::string& text) {
  Bytes content{0};
  Append(content, text);
  return content;
}

// An ID3v2.3 tag with artist, title and, when picture is not empty, a front cover.
Bytes Id3Tag(const std::string& artist, const std::string& title, const Bytes& picture) {
  Bytes frames;
  Id3Frame(frames, "TPE1", Latin1Text(artist));
  Id3Frame(frames, "TIT2", Latin1Text(title));
  if (!picture.empty()) {
    Bytes apic{0};
    Append(apic, "image/png");
    apic.insert(apic.end(), {0, 3, 0}); // the mime type's end, a front cover, no description
    apic.insert(apic.end(), picture.begin(), picture.end());
    Id3Frame(frames, "APIC", apic);
  }
  Bytes tag;
  Append(tag, "ID3");
  tag.insert(tag.end(), {3, 0, 0});
  const auto size = static_cast<std::uint32_t>(frames.size());
  for (int shift = 21; shift >= 0; shift -= 7) // synchsafe
    tag.push_back(static_cast<std::uint8_t>(size >> shift & 0x7F));
  tag.insert(tag.end(), frames.begin(), frames.end());
  return tag;
}

// A FLAC picture block's body: picture as a front cover, in PNG.
Bytes FlacPicture(const Bytes& picture) {
  Bytes block;
  AppendBigEndian(block, 3); // a front cover
  AppendBigEndian(block, 9);
  Append(block, "image/png");
  AppendBigEndian(block, 0); // no description
  for (int i = 0; i < 4; ++i)
    AppendBigEndian(block, 0); // width, height, depth, colours: unstated
  AppendBigEndian(block, static_cast<std::uint32_t>(picture.size()));
  block.insert(block.end(), picture.begin(), picture.end());
  return block;
}

// A FLAC file with a PICTURE block of picture after its STREAMINFO.
Bytes WithFlacPicture(Bytes flac, const Bytes& picture) {
  const Bytes block = FlacPicture(picture);
  const bool streamInfoLast = (flac[4] & 0x80) != 0;
  flac[4] &= 0x7F;
  Bytes header{static_cast<std::uint8_t>((streamInfoLast ? 0x80 : 0) | 6)};
  AppendBigEndian(header, static_cast<std::uint32_t>(block.size()), 3);
  header.insert(header.end(), block.begin(), block.end());
  flac.insert(flac.begin() + 4 + 4 + 34, header.begin(), header.end());
  return flac;
}

std::uint32_t LittleEndianAt(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

void PutLittleEndian(Bytes& to, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    to.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// A Vorbis comment header ("\x03vorbis" or "OpusTags", the vendor, the
// comments, then a framing bit or nothing) with comment added after the
// others.
Bytes WithComment(Bytes header, const std::string& comment) {
  const std::size_t magic = header.at(0) == 3 ? 7 : 8;
  const std::size_t countAt = magic + 4 + LittleEndianAt(header, magic);
  const std::uint32_t count = LittleEndianAt(header, countAt);
  std::size_t end = countAt + 4;
  for (std::uint32_t i = 0; i < count; ++i)
    end += 4 + LittleEndianAt(header, end);
  Bytes added(4);
  PutLittleEndian(added, 0, static_cast<std::uint32_t>(comment.size()));
  Append(added, comment);
  header.insert(header.begin() + static_cast<long>(end), added.begin(), added.end());
  PutLittleEndian(header, countAt, count + 1);
  return header;
}

// An Ogg Vorbis or Opus file with picture in a METADATA_BLOCK_PICTURE
// comment (a FLAC picture block in base64) of its comment header, its second
// packet. libogg makes the header pages anew (the first header alone on its
// page, the last ending its page); the sound's pages follow as they were,
// numbered on from there.
Bytes WithOggPicture(const Bytes& ogg, const Bytes& picture) {
  const Bytes block = FlacPicture(picture);
  const std::string comment =
      "METADATA_BLOCK_PICTURE=" +
      QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()))
          .toBase64()
          .toStdString();
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* in = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
  std::copy(ogg.begin(), ogg.end(), in);
  ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
  ogg_stream_state from{}, to{};
  ogg_page page;
  ogg_packet packet;
  Bytes out;
  std::uint32_t pages = 0;
  const auto write = [&out, &pages](ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
    ++pages;
  };
  int headers = 0, packets = 0;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (headers == 0) {
      headers = page.body_len >= 8 && std::equal(page.body, page.body + 8, "OpusHead") ? 2 : 3;
      ogg_stream_init(&from, ogg_page_serialno(&page));
      ogg_stream_init(&to, ogg_page_serialno(&page));
    }
    if (packets == headers) {
      Bytes header(page.header, page.header + page.header_len);
      PutLittleEndian(header, 18, pages); // the page's sequence number
      ogg_page copy = page;
      copy.header = header.data();
      ogg_page_checksum_set(&copy);
      write(copy);
      continue;
    }
    ogg_stream_pagein(&from, &page);
    while (packets < headers && ogg_stream_packetout(&from, &packet) == 1) {
      Bytes data(packet.packet, packet.packet + packet.bytes);
      if (packets == 1)
        data = WithComment(data, comment);
      ogg_packet copy = packet;
      copy.packet = data.data();
      copy.bytes = static_cast<long>(data.size());
      ogg_stream_packetin(&to, &copy);
      ++packets;
      if (packets == 1 || packets == headers)
        for (ogg_page made; ogg_stream_flush(&to, &made);)
          write(made);
    }
  }
  ogg_stream_clear(&from);
  ogg_stream_clear(&to);
  ogg_sync_clear(&sync);
  return out;
}

QImage FirstFrame(const ScratchDir& dir, const std::string& args) {
  std::filesystem::remove_all(dir.File("fr"));
  const ProgramRun run = RenderIn(dir, "--frames fr --seconds 0 --canvas 320x240 " + args);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  return QImage(QString::fromStdString(FramePath(dir.File("fr"), 0)))
      .convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb a, QRgb b, int by) {
  return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by &&
         std::abs(qBlue(a) - qBlue(b)) <= by;
}

// The corners of the canvas, clear of the meter and the title.
void ExpectCorners(const QImage& frame, QRgb colour, int by) {
  for (const QPoint& at : {QPoint(2, 2), QPoint(317, 2), QPoint(2, 237), QPoint(317, 237)})
    EXPECT_TRUE(Near(frame.pixel(at), colour, by))
        << "at " << at.x() << "," << at.y() << ": " << std::hex << frame.pixel(at);
}

// Lit pixels of the title's line: bright ones on the black canvas.
long TitlePixels(const QImage& frame) {
  long lit = 0;
  for (int y = kTitleTop; y < kTitleTop + kTitleHeight; ++y)
    for (int x = 0; x < frame.width(); ++x)
      lit += qGray(frame.pixel(x, y)) > 128;
  return lit;
}

class Backdrop : public testing::Test {
protected:
  void SetUp() override {
    WriteSound(dir.File("tone.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 4410,
               [](long, int) { return 0.0f; });
    WriteSound(dir.File("plain.mp3"), {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1}, 4410,
               [](long, int) { return 0.0f; });
    WriteSound(dir.File("plain.flac"), {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1}, 4410,
               [](long, int) { return 0.0f; });
    WriteSound(dir.File("plain.ogg"), {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1}, 4410,
               [](long, int) { return 0.0f; });
    WriteSound(dir.File("plain.opus"), {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1}, 4800,
               [](long, int) { return 0.0f; });
  }
  ScratchDir dir;
};

// Stripes of red, green and blue, the green 300 of 800 columns in the
// middle: scaled to cover 320 x 240 (to 960 x 240), the middle 320 columns
// kept come from columns 267 to 533, all green; stretched, red and blue
// would show at the sides.
TEST_F(Backdrop, APictureCoversTheCanvasCroppedAtItsCentre) {
  QImage stripes(800, 200, QImage::Format_RGB32);
  for (int x = 0; x < 800; ++x)
    for (int y = 0; y < 200; ++y)
      stripes.setPixel(x, y, x < 250 ? 0xffff0000 : x < 550 ? 0xff00c000 : 0xff0000ff);
  WriteBytes(dir.File("stripes.png"), Png(stripes));
  WriteBytes(dir.File("stripes.jpg"), Png(stripes, "JPEG"));
  for (const auto& [file, by] : {std::pair{"stripes.png", 0}, {"stripes.jpg", 24}}) {
    SCOPED_TRACE(file);
    ExpectCorners(FirstFrame(dir, std::string("--title '' --background ") + file + " tone.wav"),
                  0xff00c000, by);
  }
}

TEST_F(Backdrop, TheCoverIsTheAudioFilesOwnPicture) {
  Bytes mp3 = Id3Tag("A", "B", Png(Solid(0xff2080c0)));
  const Bytes audio = ReadBytes(dir.File("plain.mp3"));
  mp3.insert(mp3.end(), audio.begin(), audio.end());
  WriteBytes(dir.File("cover.mp3"), mp3);
  WriteBytes(dir.File("cover.flac"),
             WithFlacPicture(ReadBytes(dir.File("plain.flac")), Png(Solid(0xffc08020))));
  WriteBytes(dir.File("cover.ogg"),
             WithOggPicture(ReadBytes(dir.File("plain.ogg")), Png(Solid(0xff40a040))));
  WriteBytes(dir.File("cover.opus"),
             WithOggPicture(ReadBytes(dir.File("plain.opus")), Png(Solid(0xffa04060))));
  const struct {
    const char* File;
    QRgb Colour;
  } cases[] = {
      {"cover.mp3", 0xff2080c0},  {"cover.flac", 0xffc08020}, {"cover.ogg", 0xff40a040},
      {"cover.opus", 0xffa04060}, {"plain.flac", 0xff000000}, // none: the plain colour
      {"plain.ogg", 0xff000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    ExpectCorners(FirstFrame(dir, std::string("--title '' --background cover ") + c.File), c.Colour,
                  0);
  }
}

TEST_F(Backdrop, TheTitleIsTheTagsUnlessTold) {
  Bytes mp3 = Id3Tag("Artist", "Title", {});
  const Bytes audio = ReadBytes(dir.File("plain.mp3"));
  mp3.insert(mp3.end(), audio.begin(), audio.end());
  WriteBytes(dir.File("tagged.mp3"), mp3);

  const QImage fromTags = FirstFrame(dir, "tagged.mp3");
  EXPECT_GT(TitlePixels(fromTags), 50) << "no title drawn";
  EXPECT_EQ(FirstFrame(dir, "--title 'Artist \xe2\x80\x94 Title' tagged.mp3"), fromTags)
      << "the title is not \"Artist \xe2\x80\x94 Title\"";
  EXPECT_EQ(TitlePixels(FirstFrame(dir, "--title '' tagged.mp3")), 0);
  EXPECT_EQ(TitlePixels(FirstFrame(dir, "plain.mp3")), 0) << "a title without tags";
  // Other scripts, and a line too long for the canvas, cut short.
  for (const char* title : {"\xe9\x9f\xb3\xe6\xa5\xbd", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
                            "A very long title that is much wider than a small canvas can hold"}) {
    SCOPED_TRACE(title);
    EXPECT_GT(TitlePixels(FirstFrame(dir, std::string("--title '") + title + "' tone.wav")), 20);
  }
}

// Qt's notes on the way are not the renderer's to say: as the text engine
// starts with an XDG_RUNTIME_DIR it cannot use, Qt warns of it, and the
// title is drawn all the same. (Unset, Qt would make a folder in /tmp.)
TEST_F(Backdrop, QtsNotesAsTheTitleIsDrawnAreNotSaid) {
  const std::filesystem::path open = dir.File("open"), file = dir.File("file");
  std::filesystem::create_directory(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  WriteBytes(file, {});
  for (const std::filesystem::path& runtime : {open, file}) {
    SCOPED_TRACE(runtime);
    std::filesystem::remove_all(dir.File("fr"));
    Program render =
        RenderProgram(dir, "--frames fr --seconds 0 --canvas 320x240 --title T tone.wav");
    render.Set.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    const ProgramRun run = RunProgram(render);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(std::filesystem::exists(FramePath(dir.File("fr"), 0)));
  }
}

} // namespace
