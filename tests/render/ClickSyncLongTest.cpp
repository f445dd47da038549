// SPDX-License-Identifier: GPL-3.0-or-later
// The click track's check over ten minutes, in every video format: at the
// end of a long file as at its start, each click lights its band in the
// picture of its tick and is heard within 5 ms of it. Labelled "long".
#include "ClickTrack.h"
#include "DecodedVideo.h"
#include "FrameName.h"
#include "RenderRun.h"
#include "Scratch.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

constexpr long kSeconds = 600;
constexpr long kTicksPerSecond = 25;

// Whether picture index (of a video with leadIn pictures first) is one of
// the ticks just before and after a click.
bool NearAClick(std::size_t index, long leadIn) {
  const long tick = static_cast<long>(index) - leadIn;
  const long phase = ((tick % kTicksPerSecond) + kTicksPerSecond) % kTicksPerSecond;
  return tick >= 0 && (phase <= 3 || phase == kTicksPerSecond - 1);
}

// Ten minutes of clicks take a while, in a sanitizer build above all: each
// run may take the case's whole time.
ProgramRun LongRender(const ScratchDir& dir, const std::string& args) {
  Program render = RenderProgram(dir, args);
  render.Timeout = std::chrono::seconds(900);
  return RunProgram(render);
}

TEST(ClickSyncLong, TenMinutesStayInSyncInEveryFormat) {
  ScratchDir dir;
  WriteClicks(dir.File("clicks.wav"), kSeconds);
  ASSERT_EQ(LongRender(dir, "--frames ref clicks.wav").Status, 0);
  const struct {
    std::string Name;
    long LeadIn;
  } cases[] = {{"v.mp4", 1}, {"v.webm", 0}, {"v.mkv", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ProgramRun run = LongRender(dir, "--video " + c.Name + " clicks.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const DecodedVideo video = DecodeVideo(
        dir.File(c.Name), [&c](std::size_t index) { return NearAClick(index, c.LeadIn); });
    ASSERT_EQ(video.Error, "");
    const auto files = std::filesystem::directory_iterator(dir.File("ref"));
    const long ticks = std::distance(begin(files), end(files));
    ASSERT_EQ(static_cast<long>(video.Pictures.size()), ticks + c.LeadIn);
    long wrong = 0;
    for (std::size_t j = static_cast<std::size_t>(c.LeadIn); j < video.Pictures.size(); ++j) {
      EXPECT_EQ(video.PictureUs[j], static_cast<long long>(j) * 40000) << "picture " << j;
      if (!video.Pictures[j].isNull())
        wrong += FarPixels(video.Pictures[j],
                           QImage(QString::fromStdString(
                               FramePath(dir.File("ref"), static_cast<long>(j) - c.LeadIn))),
                           4) > 0;
    }
    EXPECT_EQ(wrong, 0) << "pictures near a click that are not their tick's meter";
    ExpectClicksHeardInSync(video, video.PictureUs[static_cast<std::size_t>(c.LeadIn)], kSeconds);
  }
}

} // namespace
