// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render --video read back through FFmpeg's decoders: the lossless
// file holds the --frames pictures pixel for pixel, the lossy ones keep every
// LED's colour, and in all of them frame i is at i x 40 ms, the tone lights
// its band in its tick's frame and the sound is the file's, from time 0; an
// .mp4 is one plain file with its index first.
#include "Bytes.h"
#include "Command.h"
#include "DecodedVideo.h"
#include "EncodedSound.h"
#include "RenderRun.h"
#include "Scratch.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr long kTickFrames = 1764;
constexpr int kBand = 4;                            // bins 25..35
constexpr double kToneHz = 30.0 * 44100.0 / 2048.0; // centred on bin 30
// 0.4 s of silence, 0.4 s of the tone, 0.4 s of silence, 44100 Hz stereo.
constexpr long kSilentFrames = 17640, kFileFrames = 3 * kSilentFrames;
constexpr long kTicks = 33;    // ceil((52920 + 2048) / 1764) + 1
constexpr long kFirstLit = 11; // the first tick whose window reaches the tone
constexpr int kToneLedY = 50;  // a yellow LED the tone lights, dark in silence

// The types of an MP4's top-level boxes, in order.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
  const std::string bytes = ReadText(path);
  const auto number = [&bytes](std::size_t at, int length) {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
  };
  std::vector<std::string> boxes;
  for (std::size_t at = 0; at + 16 <= bytes.size();) {
    std::uint64_t size = number(at, 4);
    if (size == 1)
      size = number(at + 8, 8);
    boxes.push_back(bytes.substr(at + 4, 4));
    if (size < 8)
      break;
    at += size;
  }
  return boxes;
}

std::string FrameName(const std::string& folder, long tick) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05ld.png", tick);
  return folder + name;
}

// The sound file, the meter's frames as --frames draws them (ref/) and its levels (ref.csv).
class VideoOutput : public testing::Test {
protected:
  void SetUp() override {
    WriteSound(dir.File("tone.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2}, kFileFrames,
               [](long i, int) {
                 const bool on = i >= kSilentFrames && i < 2 * kSilentFrames;
                 return on ? static_cast<float>(0.5 * std::sin(2 * M_PI * kToneHz * i / 44100.0))
                           : 0.0f;
               });
    const ProgramRun run = RenderIn(dir, "--frames ref --levels ref.csv tone.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (long i = 0; i < kTicks; ++i) {
      reference.emplace_back(QString::fromStdString(FrameName(dir.File("ref"), i)));
      ASSERT_EQ(reference.back().size(), QSize(169, 81)) << "tick " << i;
    }
  }

  // A yellow LED of the tone's band lights in the frame of the first tick
  // that hears the tone, and in no frame before it; leadIn pictures come
  // before the first tick's.
  static void ExpectToneLightsItsTick(const std::vector<QImage>& frames, int scale,
                                      long leadIn = 0) {
    const int x = (8 + 10 * kBand) * scale + scale / 2, y = kToneLedY * scale + scale / 2;
    for (long i = 0; i <= kFirstLit + leadIn; ++i)
      EXPECT_EQ(qGreen(frames[static_cast<std::size_t>(i)].pixel(x, y)) > 128,
                i == kFirstLit + leadIn)
          << "frame " << i;
  }

  ScratchDir dir;
  std::vector<QImage> reference; // tick by tick, 169 x 81
};

// The pictures an .mp4 shows before the first tick's: its sound starts with
// them, so the AAC encoder's priming plays before the file's first sample,
// as the container has no edit list to take it off.
long LeadIn(const std::string& name) {
  return name.size() > 4 &&
         (name.substr(name.size() - 4) == ".mp4" || name.substr(name.size() - 4) == ".MP4");
}

void ExpectFrameTimes(const DecodedVideo& video, long ticks, long leadIn = 0) {
  ASSERT_EQ(static_cast<long>(video.Pictures.size()), ticks + leadIn);
  for (long i = 0; i < ticks + leadIn; ++i)
    EXPECT_EQ(video.PictureUs[static_cast<std::size_t>(i)], i * 40000) << "frame " << i;
}

TEST_F(VideoOutput, MkvHoldsTheScaledFramesAndTheSoundExactly) {
  const struct {
    std::string Args;
    int Scale;
    long Ticks;
  } cases[] = {
      {"--scale 3 --frames big --levels big.csv", 3, kTicks},
      {"--scale 1 --seconds 0.5", 1, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const ProgramRun run = RenderIn(dir, "--video v.mkv " + c.Args + " tone.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const DecodedVideo video = DecodeVideo(dir.File("v.mkv"));
    ASSERT_EQ(video.Error, "");
    EXPECT_EQ(video.VideoCodec, "ffv1");
    EXPECT_EQ(video.PixelFormat, "bgr0");
    EXPECT_EQ(video.AudioCodec, "flac");
    EXPECT_EQ(video.Width, 169 * c.Scale); // lossless RGB needs no even sides
    EXPECT_EQ(video.Height, 81 * c.Scale);
    ExpectFrameTimes(video, c.Ticks);
    ExpectToneLightsItsTick(video.Pictures, c.Scale);
    for (long i = 0; i < c.Ticks; ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i);
      const QImage& got = video.Pictures[static_cast<std::size_t>(i)];
      const QImage& meter = reference[static_cast<std::size_t>(i)];
      long wrong = 0;
      for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
          wrong += got.pixel(x, y) != meter.pixel(x / c.Scale, y / c.Scale);
      EXPECT_EQ(wrong, 0) << "pixels that are not the meter's";
      if (c.Args.find("--frames big") != std::string::npos) {
        EXPECT_EQ(QImage(QString::fromStdString(FrameName(dir.File("big"), i)))
                      .convertToFormat(QImage::Format_RGB888),
                  got)
            << "the scaled PNG is not the video's frame";
      }
    }
    if (c.Args.find("--levels big.csv") != std::string::npos) {
      EXPECT_EQ(ReadText(dir.File("big.csv")), ReadText(dir.File("ref.csv")));
    }

    // The sound: the file's 16-bit samples as 24-bit ones, all of them (up
    // to the end of the last frame kept), from time 0.
    EXPECT_EQ(video.SampleRate, 44100);
    EXPECT_EQ(video.FirstSoundUs, 0);
    const long frames = std::min(kFileFrames, c.Ticks * kTickFrames);
    ASSERT_EQ(video.SoundFrames, frames);
    SF_INFO info = {};
    SNDFILE* file = sf_open(dir.File("tone.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> samples(static_cast<std::size_t>(2 * frames));
    EXPECT_EQ(sf_readf_short(file, samples.data(), frames), frames);
    sf_close(file);
    long wrong = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
      wrong += video.Samples[i] != samples[i] * 65536;
    EXPECT_EQ(wrong, 0) << "samples that are not the file's";
  }
}

// On a canvas the meter is drawn at the largest whole scale that leaves a
// sixteenth of the shorter side clear all round (or at --scale), centred on
// even pixels; every meter pixel is a block of exactly its colour, and all
// else is the background. The frames are the video's pictures.
TEST_F(VideoOutput, ACanvasHoldsTheMeterCentredAtAWholeScale) {
  const struct {
    std::string Args;
    int Width, Height, Scale, X, Y;
    QRgb Background;
  } cases[] = {
      {"--canvas 1080p", 1920, 1080, 10, 114, 134, 0x000000},
      {"--canvas 240x320 --background '#3366a9'", 240, 320, 1, 34, 118, 0x3366a9},
      {"--canvas 720p --scale 3 --background '#FFffFF'", 1280, 720, 3, 386, 238, 0xffffff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    std::filesystem::remove_all(dir.File("canvas"));
    const ProgramRun run =
        RenderIn(dir, "--video v.mkv --frames canvas --seconds 0.6 " + c.Args + " tone.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const DecodedVideo video = DecodeVideo(dir.File("v.mkv"));
    ASSERT_EQ(video.Error, "");
    EXPECT_EQ(video.Width, c.Width);
    EXPECT_EQ(video.Height, c.Height);
    ASSERT_EQ(video.Pictures.size(), 16u);
    for (std::size_t i = 0; i < video.Pictures.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i);
      const QImage& got = video.Pictures[i];
      const QImage& meter = reference[i];
      long wrong = 0;
      for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
          const int mx = x - c.X, my = y - c.Y;
          const bool inMeter = mx >= 0 && my >= 0 && mx < 169 * c.Scale && my < 81 * c.Scale;
          const QRgb want =
              inMeter ? meter.pixel(mx / c.Scale, my / c.Scale) : (0xff000000 | c.Background);
          wrong += got.pixel(x, y) != want;
        }
      EXPECT_EQ(wrong, 0) << "pixels that are neither the meter's nor the background";
      EXPECT_EQ(QImage(QString::fromStdString(FrameName(dir.File("canvas"), static_cast<long>(i))))
                    .convertToFormat(QImage::Format_RGB888),
                got)
          << "the PNG is not the video's frame";
    }
  }
}

TEST_F(VideoOutput, LossyFormatsKeepEveryLedsColourInSync) {
  const struct {
    std::string Name, Args, Video, Audio;
    int Scale, Width, Height, Rate, CodecFrame;
  } cases[] = {
      {"v.mp4", "", "h264", "aac", 4, 676, 324, 48000, 1024},
      {"v.webm", "", "vp9", "opus", 4, 676, 324, 48000, 960},
      // Odd sides get one column and one row of the background.
      {"v.MP4", "--scale 3", "h264", "aac", 3, 508, 244, 48000, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + " " + c.Args);
    const ProgramRun run = RenderIn(dir, "--video " + c.Name + " " + c.Args + " tone.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const DecodedVideo video = DecodeVideo(dir.File(c.Name));
    ASSERT_EQ(video.Error, "");
    EXPECT_EQ(video.VideoCodec, c.Video);
    EXPECT_EQ(video.PixelFormat, "yuv420p");
    EXPECT_EQ(video.AudioCodec, c.Audio);
    EXPECT_EQ(video.Width, c.Width);
    EXPECT_EQ(video.Height, c.Height);
    const long leadIn = LeadIn(c.Name);
    ExpectFrameTimes(video, kTicks, leadIn);
    ExpectToneLightsItsTick(video.Pictures, c.Scale, leadIn);
    int worst = 0;
    for (long i = 0; i < kTicks + leadIn; ++i) {
      const QImage& got = video.Pictures[static_cast<std::size_t>(i)];
      const QImage& meter = reference[static_cast<std::size_t>(std::max(0L, i - leadIn))];
      for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 169; ++x) {
          const QRgb a = got.pixel(x * c.Scale + c.Scale / 2, y * c.Scale + c.Scale / 2);
          const QRgb b = meter.pixel(x, y);
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b))});
        }
      for (int y = 81 * c.Scale; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
          EXPECT_LT(qGray(got.pixel(x, y)), 48) << "padding not the background at " << x;
    }
    // At an odd scale a 2 x 2 colour sample of 4:2:0 straddles the edge of an
    // LED: its colour is mixed with the black beside it (up to 64), on top of
    // the coding error an even scale shows (32).
    EXPECT_LE(worst, c.Scale % 2 == 0 ? 32 : 64 + 32) << "an LED's centre far from its colour";

    const double frames = kFileFrames * static_cast<double>(c.Rate) / 44100.0 +
                          static_cast<double>(leadIn * c.Rate / 25);
    EXPECT_EQ(video.SampleRate, c.Rate);
    EXPECT_NEAR(static_cast<double>(video.SoundFrames), frames, c.CodecFrame);
    EXPECT_NEAR(static_cast<double>(video.FirstSoundUs), 0.0, 500.0);
    if (c.Video == "h264") { // one plain file, its index first, as players expect
      const std::vector<std::string> boxes = TopLevelBoxes(dir.File(c.Name));
      ASSERT_GE(boxes.size(), 3u);
      EXPECT_EQ(boxes[0], "ftyp");
      EXPECT_EQ(boxes[1], "moov");
      EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "mdat"), 1);
      EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);
    }
  }
}

// The same input and options give the same bytes, run after run: no random
// identifiers, dates or thread timing in the file.
TEST_F(VideoOutput, EveryFormatIsTheSameBytesEveryRun) {
  for (const std::string name : {"v.mp4", "v.webm", "v.mkv"}) {
    SCOPED_TRACE(name);
    std::string first;
    for (int run = 0; run < 2; ++run) {
      const ProgramRun rendered = RenderIn(dir, "--video " + name + " tone.wav");
      ASSERT_EQ(rendered.Status, 0) << rendered.Err;
      const std::string bytes = ReadText(dir.File(name));
      ASSERT_FALSE(bytes.empty());
      if (run == 0)
        first = bytes;
      else
        EXPECT_TRUE(bytes == first) << "the second run differs";
    }
  }
}

// A pipe named like a video is written as it goes, through the one open the
// reader sees: every frame at its time, and the sound from time 0 (an .mp4
// in fragments then, for a pipe cannot be gone back over, and so the sound's
// padding after its last frame stays).
TEST_F(VideoOutput, APipeGetsTheWholeVideoAsItIsWritten) {
  for (const std::string name : {"pipe.mp4", "pipe.mkv"}) {
    SCOPED_TRACE(name);
    const std::string fifo = dir.File(name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string bytes;
    std::thread reader([&] { bytes = ReadText(fifo); });
    Program render = RenderProgram(dir, "--video " + name + " tone.wav");
    render.Timeout = std::chrono::seconds(30);
    const ProgramRun run = RunProgram(render);
    // A reader still waiting for a writer (the renderer never opened the
    // pipe) is let go.
    const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0)
      ::close(unblock);
    reader.join();
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::string copy = dir.File("from-" + name);
    std::ofstream(copy, std::ios::binary) << bytes;
    const DecodedVideo video = DecodeVideo(copy);
    ASSERT_EQ(video.Error, "");
    const long leadIn = LeadIn(name);
    ExpectFrameTimes(video, kTicks, leadIn);
    ExpectToneLightsItsTick(video.Pictures, 4, leadIn);
    EXPECT_NEAR(static_cast<double>(video.FirstSoundUs), 0.0, 500.0);
    const long frames = leadIn > 0 ? kFileFrames * 48000 / 44100 + 1920 : kFileFrames;
    EXPECT_GE(video.SoundFrames, frames);
    EXPECT_LE(video.SoundFrames, frames + 2 * 1024);
  }
}

} // namespace

// On a terminal (a pseudo-terminal made by script(1)) the progress is one line
// redrawn in place and cleared at the end, counting the ticks the run makes;
// in a pipe (every other test here) standard error stays empty.
TEST(VideoProgress, OneLineOnATerminalClearedAtTheEnd) {
  const struct {
    const char* Output;
    int Rate, Channels;
    long Seconds, Ticks;
  } cases[] = {
      {"--video v.mp4", 44100, 2, 60, 1503},
      {"--levels l.csv", 22050, 1, 1200, 30003}, // ceil((52920000 + 2048) / 1764) + 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    ScratchDir dir;
    WriteSound(dir.File("long.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.Rate, c.Channels},
               c.Seconds * c.Rate, [](long i, int) {
                 return static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)));
               });
    const ProgramRun run = RunProgram(
        {.Args = {"script", "-qec", ShellQuoted(SPECTRUM_RENDER) + " " + c.Output + " long.wav",
                  "/dev/null"},
         .Dir = dir.Path(),
         .Timeout = std::chrono::seconds(110)});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const std::string& tty = run.Out;
    EXPECT_NE(tty.find("%  tick "), std::string::npos) << tty;
    EXPECT_NE(tty.find(" of " + std::to_string(c.Ticks) + "  "), std::string::npos)
        << "the tick count estimated: " << tty;
    EXPECT_NE(tty.find(" elapsed  "), std::string::npos) << tty;
    EXPECT_EQ(tty.find(" of " + std::to_string(c.Ticks + 1) + "  "), std::string::npos) << tty;
    EXPECT_EQ(tty.find('\n'), std::string::npos) << "more than one line: " << tty;
    const std::string clear = "\r\033[K";
    ASSERT_GE(tty.size(), clear.size());
    EXPECT_EQ(tty.substr(tty.size() - clear.size()), clear) << "the line is not cleared: " << tty;
  }
}
