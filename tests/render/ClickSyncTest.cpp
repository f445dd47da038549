// SPDX-License-Identifier: GPL-3.0-or-later
// A click track (a 10 ms burst of one band's tone at every whole second)
// rendered to every video format and read back through FFmpeg's decoders:
// each picture is the meter of its tick, in order, and each click is heard
// within 5 ms of the time its tick is shown, as a player that knows nothing
// of edit lists plays it. The .mp4 is the form upload pages ask for: H.264
// High, 4:2:0, AAC at 48 kHz, a closed GOP of at most half a second, no edit
// list, its index first.
#include "Bytes.h"
#include "ClickTrack.h"
#include "DecodedVideo.h"
#include "EncodedSound.h"
#include "FrameName.h"
#include "RenderRun.h"
#include "Scratch.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

// The byte range of the top-level box named type in an MP4 file, or none.
std::string TopLevelBox(const std::string& bytes, const std::string& type) {
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    std::uint64_t size = 0;
    for (int i = 0; i < 4; ++i)
      size = size << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    if (size < 8)
      return {};
    if (bytes.compare(at + 4, 4, type) == 0)
      return bytes.substr(at, size);
    at += size;
  }
  return {};
}

TEST(ClickSync, EachClickIsHeardWithItsTicksPictureInEveryFormat) {
  ScratchDir dir;
  constexpr long kSeconds = 6;
  WriteClicks(dir.File("clicks.wav"), kSeconds);
  const struct {
    std::string Name;
    long LeadIn; // pictures of the resting meter before the first tick
  } cases[] = {{"v.mp4", 1}, {"v.webm", 0}, {"v.mkv", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(dir.File("ref"));
    const ProgramRun run = RenderIn(dir, "--frames ref --video " + c.Name + " clicks.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const DecodedVideo video = DecodeVideo(dir.File(c.Name));
    ASSERT_EQ(video.Error, "");
    std::vector<QImage> ticks;
    for (long i = 0; std::filesystem::exists(FramePath(dir.File("ref"), i)); ++i)
      ticks.emplace_back(QString::fromStdString(FramePath(dir.File("ref"), i)));
    ASSERT_EQ(static_cast<long>(video.Pictures.size()), static_cast<long>(ticks.size()) + c.LeadIn);

    // Picture j is tick j - LeadIn, every 40 ms; the lead-in is the resting meter.
    for (std::size_t j = 0; j < video.Pictures.size(); ++j) {
      const std::size_t tick = j < static_cast<std::size_t>(c.LeadIn) ? 0 : j - c.LeadIn;
      EXPECT_EQ(FarPixels(video.Pictures[j], ticks[tick], 4), 0) << "picture " << j;
      EXPECT_EQ(video.PictureUs[j], video.PictureUs[0] + static_cast<long long>(j) * 40000);
    }
    EXPECT_EQ(video.PictureUs[0], 0);
    // ... which the clicks tell apart: a picture a tick early or late is not it.
    long shiftedOff = 0;
    for (std::size_t j = c.LeadIn + 1; j < video.Pictures.size(); ++j)
      shiftedOff += FarPixels(video.Pictures[j], ticks[j - c.LeadIn - 1], 4) > 0;
    EXPECT_GT(shiftedOff, kSeconds);

    // Click k is heard at the time tick 0 is shown plus k seconds.
    ExpectClicksHeardInSync(video, video.PictureUs[static_cast<std::size_t>(c.LeadIn)], kSeconds);

    // An .mp4 of this length is made in several segments by encoders of their
    // own: joined, they are still one stream of short GOPs.
    if (c.Name == "v.mp4") {
      ASSERT_GT(video.Pictures.size(), 3u * 48u);
      ASSERT_FALSE(video.KeyPackets.empty());
      EXPECT_EQ(video.KeyPackets.front(), 0);
      for (std::size_t i = 1; i < video.KeyPackets.size(); ++i)
        EXPECT_LE(video.KeyPackets[i] - video.KeyPackets[i - 1], 12);
    }
  }
}

// Every preset in the .mp4 as upload pages take it.
TEST(ClickSync, EveryPresetIsAnUploadableMp4) {
  ScratchDir dir;
  WriteClicks(dir.File("clicks.wav"), 2);
  const struct {
    const char* Preset;
    int Width, Height;
  } cases[] = {{"1080p", 1920, 1080},
               {"4k", 3840, 2160},
               {"square", 1080, 1080},
               {"vertical", 1080, 1920},
               {"720p", 1280, 720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Preset);
    const ProgramRun run =
        RenderIn(dir, std::string("--video v.mp4 --seconds 1 --title '' --canvas ") + c.Preset +
                          " clicks.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const DecodedVideo video = DecodeVideo(dir.File("v.mp4"));
    ASSERT_EQ(video.Error, "");
    EXPECT_EQ(video.Width, c.Width);
    EXPECT_EQ(video.Height, c.Height);
    EXPECT_EQ(video.VideoCodec, "h264");
    EXPECT_EQ(video.VideoProfile, 100) << "not High";
    EXPECT_EQ(video.PixelFormat, "yuv420p");
    EXPECT_EQ(video.AudioCodec, "aac");
    EXPECT_EQ(video.SampleRate, 48000);
    ASSERT_FALSE(video.KeyPackets.empty());
    EXPECT_EQ(video.KeyPackets.front(), 0);
    for (std::size_t i = 1; i < video.KeyPackets.size(); ++i)
      EXPECT_LE(video.KeyPackets[i] - video.KeyPackets[i - 1], 12) << "a GOP over half a second";
    EXPECT_LE(static_cast<long>(video.Pictures.size()) - video.KeyPackets.back(), 12);
    const std::string bytes = ReadText(dir.File("v.mp4"));
    const std::string moov = TopLevelBox(bytes, "moov");
    ASSERT_FALSE(moov.empty());
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat")) << "the index is not first";
    EXPECT_EQ(moov.find("elst"), std::string::npos) << "an edit list";
  }
}

} // namespace
