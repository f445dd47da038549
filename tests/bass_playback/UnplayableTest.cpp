// SPDX-License-Identifier: GPL-3.0-or-later
// Files the library cannot play: each gives no stream and exactly one line
// on standard error naming it (controls and bytes that are not UTF-8 in the
// name shown escaped, so one failure stays one line and cannot drive the
// terminal);
// such a stream cannot be played and has no data.
#include "HostileFiles.h"
#include "OnServer.h"
#include "StderrCapture.h"
#include "Watchdog.h"

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace std::chrono_literals;

namespace {

struct UnplayableFile {
  std::string name;           // in the test's folder
  std::optional<Bytes> bytes; // none: no such file
  std::string shown;          // the name as the line shows it
};

std::vector<UnplayableFile> UnplayableFiles() {
  const Bytes junk(5000, 'x');
  std::vector<UnplayableFile> files = {
      {"missing.mp3", std::nullopt, "missing.mp3"},
      {"junk.wav", junk, "junk.wav"},
      {"", std::nullopt, ""}, // the folder itself
      // A file name may hold any byte but '/' and NUL.
      {"two\nlines.wav", junk, "two\\nlines.wav"},
      {"tab\there.mp3", junk, "tab\\there.mp3"},
      {"cr\rback.wav", junk, "cr\\rback.wav"},
      {"\x1b[31mred\x1b[0m.wav", junk, "\\x1b[31mred\\x1b[0m.wav"},
      {"bell\a\x01\x1f.wav", junk, "bell\\x07\\x01\\x1f.wav"},
      {"del\x7f.wav", junk, "del\\x7f.wav"},
      // C1 controls as UTF-8 and as raw bytes, bytes that are not UTF-8, and
      // names that are plain UTF-8.
      {"nel\xc2\x85-csi\xc2\x9b[2J.wav", junk, "nel\\u0085-csi\\u009b[2J.wav"},
      {"raw\x85\x9b[2J.wav", junk, "raw\\x85\\x9b[2J.wav"},
      {"M\xfcller\xff.mp3", junk, "M\\xfcller\\xff.mp3"},
      {"Müller 音楽.mp3", junk, "Müller 音楽.mp3"},
  };
  for (const HostileFile& file : HostileFiles())
    if (file.outcome == Outcome::Fails)
      files.push_back({file.name, file.bytes, file.name});
  return files;
}

class Unplayable : public OnServer {};

} // namespace

TEST_P(Unplayable, GiveNoStreamAndOneLineNamingThem) {
  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  ASSERT_TRUE(BASS_Start());
  for (const UnplayableFile& file : UnplayableFiles()) {
    SCOPED_TRACE(file.shown);
    const std::string path = Path(file.name);
    if (file.bytes)
      WriteBytes(path, *file.bytes);
    Watchdog watchdog(5s, file.shown);
    StderrCapture capture;
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    const std::string text = capture.Take();
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(Lines(text), 1) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find(Path(file.shown)), std::string::npos) << text;
    EXPECT_TRUE(std::none_of(text.begin(), text.end() - 1, [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    })) << text;
    EXPECT_EQ(text.find("\xc2\x85"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
    // A failed stream cannot be played and has no data.
    EXPECT_FALSE(BASS_StreamPlay(stream, FALSE, 0));
    std::vector<float> fft(kFft2048Bins);
    EXPECT_EQ(BASS_ChannelGetData(stream, fft.data(), kFft2048Request), kDataError);
  }
}

TEST_P(Unplayable, WhatIsNotAFileOrNotStartedSaysSoOnce) {
  const std::string good = ToneFile("good.wav", {});
  std::string err = CaptureStderr(
      [&] { EXPECT_EQ(BASS_StreamCreateFile(FALSE, good.c_str(), 0, 0, 0), 0u) << "not started"; });
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find(good), std::string::npos) << err;

  ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
  // The name a cancelled file dialog leaves: no file, so nothing to say.
  err = CaptureStderr([] { EXPECT_EQ(BASS_StreamCreateFile(FALSE, "", 0, 0, 0), 0u); });
  EXPECT_EQ(err, "");
  err = CaptureStderr([] {
    EXPECT_FALSE(BASS_StreamPlay(0, FALSE, 0)) << "no stream";
    EXPECT_FALSE(BASS_StreamPlay(12345, FALSE, 0)) << "unknown handle";
  });
  EXPECT_EQ(Lines(err), 1) << "only the unknown handle is worth a line: " << err;
}

INSTANTIATE_ON_BOTH_SERVERS(Unplayable);
