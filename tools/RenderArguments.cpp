// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing of spectrum-render's options. Values are taken whole: a number is
// plain decimal digits with an optional fraction, nothing before or after it.
#include "RenderArguments.h"

#include "FileKind.h"
#include "Title.h"
#include "VideoFormat.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

// Reads the command line in one pass, checking each value as it is met and storing it in a
// RenderArguments. The first mistake ends the pass with a message in error and no result. Rules
// that join several options are checked after the loop, because options may come in any order. The
// help text repeats limits such as 22 and 1000000000 as plain text, so it must be changed along
// with kMaxScale and kMaxSeconds.
const std::string kRenderHelp =
    "Computes the Spectrum meter of AUDIOFILE without a display or sound server,\n"
    "one tick every 40 ms. AUDIOFILE may be " +
    std::string(kPlayableFormats) +
    ";\n"
    "its content tells which.\n"
    "\n"
    "  --levels FILE.csv  write the band levels as CSV, one row a tick; - for standard output\n"
    "  --frames DIR       write each meter frame as DIR/frame_00000.png, DIR/frame_00001.png, ...\n"
    "                     (169 x 81 RGB as the window draws it, times --scale, or the canvas\n"
    "                     as the video shows it); DIR is created\n"
    "                     if missing, and refused if it holds frames already\n"
    "  --video OUT        write a video of the meter with the file's sound, 25 frames a second;\n"
    "                     OUT's extension chooses the format: .mp4 (H.264 High + AAC at 48 kHz,\n"
    "                     no edit lists, as video sites ask), .webm (VP9 + Opus) or .mkv\n"
    "                     (lossless FFV1 + FLAC)\n"
    "  --scale N          draw each meter pixel as an N x N block, N from 1 to 22, in the\n"
    "                     frames and the video (default: 1 for --frames, 4 for --video, and on a\n"
    "                     canvas the largest that leaves a margin)\n"
    "  --canvas SIZE      draw the meter centred on a picture of SIZE: WIDTHxHEIGHT (even, from\n"
    "                     240 to 3840, at most 3840x2160 pixels) or 1080p (1920x1080), 4k\n"
    "                     (3840x2160), square (1080x1080), vertical (1080x1920), 720p (1280x720);\n"
    "                     the video and the frames alike\n"
    "  --background BG    on a canvas, behind the meter: a colour #rrggbb, a PNG or JPEG file\n"
    "                     (scaled to cover the canvas, cropped at the centre), or cover (the\n"
    "                     picture in AUDIOFILE, if any); default: black\n"
    "  --title TEXT       on a canvas, one line above the meter; default: \"Artist \u2014 Title\"\n"
    "                     from AUDIOFILE's tags; --title '' for none\n"
    "  --seconds S        stop after the last tick at or before S seconds (a decimal number\n"
    "                     from 0 to 1000000000)\n"
    "  --version          print the version and exit\n"
    "  -h, --help         print this help and exit\n"
    "  --                 end of options: the next argument is AUDIOFILE even if it starts with -\n"
    "\n"
    "At least one of --levels, --frames and --video is needed. Outputs appear only when\n"
    "whole: an interrupted or failed run leaves no partial CSV, video or frame and no\n"
    "temporary file. An output named by a symlink is written where the link leads.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 for bad arguments,\n"
    "130 or 143 when interrupted by SIGINT or SIGTERM.";

namespace {

// A plain comparison takes every char value, negative ones included, and does not depend on the
// locale.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Seconds as whole microseconds, digits past the sixth decimal dropped: ticks
// lie on whole milliseconds, so dropping them never changes which ticks are kept.
bool ParseSeconds(std::string_view text, long long& us) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Both sides of a point need digits: "5" and "5.0" pass, "5." and ".5" do not.
  if (whole.empty() || (point != std::string_view::npos && fraction.empty()))
    return false;
  long long seconds = 0;
  for (const char c : whole) {
    if (!IsDigit(c))
      return false;
    seconds = seconds * 10 + (c - '0');
    // Checked after every digit, so seconds stays far below overflow however long the text is.
    if (seconds > kMaxSeconds)
      return false;
  }
  long long micros = 0;
  int digits = 0;
  for (const char c : fraction) {
    if (!IsDigit(c))
      return false;
    // Digits past the sixth are still checked to be digits but no longer added, so micros stays
    // below 1000000.
    if (digits < 6) {
      micros = micros * 10 + (c - '0');
      ++digits;
    }
  }
  // Pads the fraction to six places: "1.5" leaves micros at 5 after one digit, and five more
  // rounds make it 500000, so us becomes 1500000.
  for (; digits < 6; ++digits)
    micros *= 10;
  // The largest whole number passes only without a fraction; one that shows only past the sixth
  // decimal has been dropped by now and does not count.
  if (seconds == kMaxSeconds && micros != 0)
    return false;
  us = seconds * 1000000 + micros;
  return true;
}

// A whole number from 1 to kMaxScale, plain digits.
bool ParseScale(std::string_view text, int& scale) {
  // The length is limited before std::stoi runs, so the number always fits an int. "04" passes as
  // 4, while "022" is refused for its three characters.
  if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), IsDigit))
    return false;
  scale = std::stoi(std::string(text));
  // scale is already written when the range check fails, as with "0" or "99", so a caller must not
  // use it after false.
  return scale >= 1 && scale <= kMaxScale;
}

} // namespace

std::optional<RenderArguments> ParseRenderArguments(int argc, char** argv, std::string& error) {
  RenderArguments args;
  // Kept apart from AudioFile, which may be given as an empty argument: that still counts as the
  // one file, and is refused after the loop.
  bool haveFile = false;
  // The options that take a value, each at most once; only a title may be empty.
  const std::string valued[] = {"--levels",  "--frames", "--video",      "--scale",
                                "--seconds", "--canvas", "--background", "--title"};
  std::vector<std::string> given;
  ArgumentReader reader(argc, argv, args);
  for (std::string arg; reader.Next(arg);) {
    if (reader.Options() &&
        std::find(std::begin(valued), std::end(valued), arg) != std::end(valued)) {
      // A repeat is refused rather than letting the last one win, and before its value is taken,
      // so "--scale 2 --scale" is reported as given twice.
      if (std::find(given.begin(), given.end(), arg) != given.end()) {
        error = arg + " given twice";
        return std::nullopt;
      }
      given.push_back(arg);
      const char* const next = reader.TakeValue();
      // An empty value would look the same as an option not given, since an empty LevelsFile,
      // FramesDir or VideoFile means no such output. Title is an optional, so there an empty text
      // stays distinct from none.
      if (!next || (!*next && arg != "--title")) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string value = next;
      if (arg == "--levels") {
        args.LevelsFile = value;
      } else if (arg == "--frames") {
        args.FramesDir = value;
      } else if (arg == "--video") {
        // The format is looked up here only to refuse an unknown one early; what is kept is the
        // name.
        if (!FindVideoFormat(value)) {
          error = kVideoFormatsLine;
          return std::nullopt;
        }
        args.VideoFile = value;
      } else if (arg == "--scale") {
        if (!ParseScale(value, args.Scale)) {
          error = "--scale needs a whole number from 1 to " + std::to_string(kMaxScale) +
                  ", not '" + value + "'";
          return std::nullopt;
        }
      } else if (arg == "--canvas") {
        // The assignment is meant: it stores the result and tests whether there is one.
        // ParseCanvas is handed error for its message, and ParseBackground below works alike.
        if (!(args.Canvas = ParseCanvas(value, error)))
          return std::nullopt;
      } else if (arg == "--background") {
        if (!(args.Background = ParseBackground(value, error)))
          return std::nullopt;
      } else if (arg == "--title") {
        if (!IsTitleText(value)) {
          error = "--title needs one line of UTF-8 text without control characters";
          return std::nullopt;
        }
        args.Title = value;
      } else if (!ParseSeconds(value, args.LimitUs)) {
        // Only --seconds is left for this last branch. A name added to valued without a branch of
        // its own would have its value parsed as seconds.
        error = "--seconds needs a decimal number of seconds from 0 to " +
                std::to_string(kMaxSeconds) + ", not '" + value + "'";
        return std::nullopt;
      }
    } else if (reader.IsOption(arg)) {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (haveFile) {
      error = "only one AUDIOFILE";
      return std::nullopt;
    } else {
      args.AudioFile = arg;
      haveFile = true;
    }
  }
  // Asking for help or the version needs neither a file nor an output, so this comes before the
  // checks for them. A mistake met in the loop has already returned.
  if (args.Help || args.Version)
    return args;
  if (!haveFile || args.AudioFile.empty()) {
    error = "no AUDIOFILE";
    return std::nullopt;
  }
  if (args.LevelsFile.empty() && args.FramesDir.empty() && args.VideoFile.empty()) {
    error = "nothing to write: give --levels, --frames or --video";
    return std::nullopt;
  }
  // Even --title '' counts as given here, because the optional then holds an empty text. --scale
  // is not tested, as it also applies without a canvas.
  if (!args.Canvas && (args.Background || args.Title)) {
    // When both were given, the message names --background alone.
    error = std::string(args.Background ? "--background" : "--title") +
            " needs --canvas: without one the picture is the meter alone";
    return std::nullopt;
  }
  return args;
}
