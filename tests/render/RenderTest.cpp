// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render run as a user runs it: tick count, CSV and PNG frames that
// agree with the tone in the file, and its exit codes.
#include "Bytes.h"
#include "Command.h"
#include "EncodedSound.h"
#include "FrameName.h"
#include "RenderRun.h"
#include "Scratch.h"

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sstream>

namespace {

// At 44100 Hz this is 40 ms of sound, the step between two ticks.
constexpr long kTickFrames = 1764;
// The window of tick i covers the 2048 samples that end at sample i x 1764.
constexpr long kWindowFrames = 2048;
constexpr int kBand = 4;                            // bins 25..35
constexpr double kToneHz = 30.0 * 44100.0 / 2048.0; // centred on bin 30

// Splits on bare commas with no quoting, and drops an empty cell at the end of a line. A file that
// cannot be opened gives no rows, so callers have to check before they use rows[0].
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::stringstream cellsIn(line);
    for (std::string cell; std::getline(cellsIn, cell, ',');)
      cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Rounds (frames + 2048) / 1764 up and adds one, so that the last tick's window starts at or past
// the end of the sound. For 20000 frames, 22048 / 1764 rounds up to 13, giving 14 ticks; tick 13's
// window starts at 20884.
long Ticks(long frames) {
  return (frames + kWindowFrames + kTickFrames - 1) / kTickFrames + 1;
}

// Lit pixels in the middle column of each band's bar.
std::vector<int> LitPerBand(const QImage& image) {
  std::vector<int> lit(16, 0);
  // Bars are 10 pixels apart, so band 4 is read at x = 48 and band 15 at x = 158. The mask drops
  // alpha, without which opaque black would count as lit.
  for (int band = 0; band < 16; ++band)
    for (int y = 0; y < image.height(); ++y)
      lit[band] += (image.pixel(8 + 10 * band, y) & 0xFFFFFF) != 0;
  return lit;
}

TEST(SpectrumRender, LevelsAndFramesShowTheTonesBand) {
  const struct {
    const char* Name;
    int Format;
    int Rate;
    int Channels;
    long Frames;
  } cases[] = {
      {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 20000},
      {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2, 24000},
      {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 22050, 2, 10000},
      {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 20000},
      {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, 20000},
      {"tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 24000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new folder for each case: the MP3 makes 15 frames and the AIFF after it 14, so a leftover
    // frame 14 would fail the check past the last tick.
    ScratchDir dir;
    const std::string audio = dir.File(c.Name);
    // The phase uses the file's own rate, so the tone is about 646 Hz in every case.
    WriteSound(audio, {c.Format, c.Rate, c.Channels}, c.Frames, [&](long i, int) {
      return static_cast<float>(0.5 * std::sin(2 * M_PI * kToneHz * i / c.Rate));
    });
    const ProgramRun run =
        RenderIn(dir, "--levels " + ShellQuoted(dir.File("levels.csv")) + " --frames " +
                          ShellQuoted(dir.File("frames")) + " " + ShellQuoted(audio));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");

    const auto rows = ReadCsv(dir.File("levels.csv"));
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> header = {"frame", "time_ms"};
    for (int b = 0; b < 16; ++b)
      header.push_back("b" + std::to_string(b));
    EXPECT_EQ(rows[0], header);
    // Ticks are counted at 44100 Hz whatever the file's rate: 10000 frames at 22050 Hz become
    // 20000.
    const long frames = std::lround(c.Frames * 44100.0 / c.Rate);
    const long ticks = Ticks(frames);
    ASSERT_EQ(static_cast<long>(rows.size()) - 1, ticks);

    for (long i = 0; i < ticks; ++i) {
      SCOPED_TRACE(testing::Message() << "tick " << i);
      const auto& row = rows[static_cast<std::size_t>(i + 1)];
      // Two leading columns and 16 bands; a short row has to stop the test here, before it is
      // indexed.
      ASSERT_EQ(row.size(), 18u);
      EXPECT_EQ(row[0], std::to_string(i));
      EXPECT_EQ(row[1], std::to_string(i * 40));
      std::vector<double> levels;
      for (int b = 0; b < 16; ++b)
        levels.push_back(std::stod(row[static_cast<std::size_t>(2 + b)]));
      // Negative for ticks 0 and 1 (-2048 and -284), whose windows begin before the sound. With
      // 20000 frames, ticks 2 to 11 lie wholly inside the tone; ticks 1 and 12 only partly overlap
      // it, so their levels are left unchecked.
      const long windowStart = i * kTickFrames - kWindowFrames;
      if (i == 0 || i == ticks - 1) {
        EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 0.0) << "silent window";
      } else if (windowStart >= 0 && i * kTickFrames <= frames) {
        // The window lies wholly inside the tone: 50 x sqrt(0.5 x (1 + 0.5 + 0.5)).
        EXPECT_NEAR(levels[kBand], 50.0, 2.0);
        for (int b = 0; b < 16; ++b)
          if (b != kBand) {
            EXPECT_LT(levels[b], 10.0) << "band " << b;
          }
      }

      const QImage image(QString::fromStdString(FramePath(dir.File("frames"), i)));
      ASSERT_FALSE(image.isNull()) << "no frame " << i;
      // Must hold before any pixel is read, as the reads below go up to x = 158 and y = 80.
      ASSERT_EQ(image.size(), QSize(169, 81));
      if (windowStart >= 0 && i * kTickFrames <= frames) {
        const std::vector<int> lit = LitPerBand(image);
        const int most = *std::max_element(lit.begin(), lit.end());
        EXPECT_EQ(lit[kBand], most);
        // An all-dark picture would also pass the comparison with the highest bar.
        EXPECT_GT(lit[kBand], 20);
        EXPECT_EQ(image.pixel(8 + 10 * kBand, 80) & 0xFFFFFF, 0x008000u) << "green bottom segment";
      }
    }
    const std::string next = FramePath(dir.File("frames"), ticks);
    EXPECT_FALSE(std::filesystem::exists(next)) << "a frame past the last tick";
  }
}

TEST(SpectrumRender, SecondsKeepsTicksUpToThatTime) {
  ScratchDir dir;
  const std::string audio = dir.File("long.wav");
  WriteSound(audio, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2}, 44100 * 3,
             [](long, int) { return 0.0f; });
  // The limit is inclusive: 0.2 s keeps the ticks at 0, 40, up to 200 ms, which is six. Tick 0 is
  // kept even at 0 s, and 100 s keeps all 78 ticks of the 132300 frames. The runs share l.csv, so
  // one row after six also shows that the file is replaced.
  for (const auto& [seconds, rows] : {std::pair{"0.2", 6}, {"0", 1}, {"0.039", 1}, {"100", 78}}) {
    SCOPED_TRACE(seconds);
    const ProgramRun run =
        RenderIn(dir, "--seconds " + std::string(seconds) + " --levels " +
                          ShellQuoted(dir.File("l.csv")) + " " + ShellQuoted(audio));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(static_cast<int>(ReadCsv(dir.File("l.csv")).size()) - 1, rows);
  }
}

TEST(SpectrumRender, UnplayableFileGivesOneLineAndExitOne) {
  ScratchDir dir;
  WriteBytes(dir.File("junk.mp3"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  // A readable sound, so that the last case can fail only on its output path.
  const std::string tone = dir.File("tone.wav");
  WriteSound(tone, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 100,
             [](long, int) { return 0.0f; });
  const std::string levels = "--levels " + ShellQuoted(dir.File("l.csv")) + " ";
  const struct {
    std::string Args;
    std::string Named;
    std::string Reason;
  } cases[] = {
      {levels + ShellQuoted(dir.File("missing.wav")), dir.File("missing.wav"),
       "No such file or directory"},
      {levels + ShellQuoted(dir.File("junk.mp3")), dir.File("junk.mp3"),
       "not an MP3, WAV, AIFF, FLAC, Ogg Vorbis or Opus file"},
      {levels + ShellQuoted(dir.Path().string()), dir.Path().string(), "is a directory"},
      {"--levels " + ShellQuoted(dir.File("no/such/dir/l.csv")) + " " + ShellQuoted(tone),
       dir.File("no/such/dir/l.csv"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const ProgramRun run = RenderIn(dir, c.Args);
    EXPECT_EQ(run.Status, 1);
    // Exactly one newline, so the path and the reason looked for below share one message.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find(c.Named), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
  }
}

} // namespace
