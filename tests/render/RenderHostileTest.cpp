// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render given hostile arguments and outputs: malformed or repeated
// options, names that hold controls, outputs that are the input or each other
// or an earlier run's frames, outputs on a file system that fills up or cannot
// be written, input that cannot be decoded, and runs interrupted by a signal.
// Whatever happens, the input is never changed, bad arguments write nothing, a
// failed write ends the run with status 1 and one line that names the file and
// the system's reason, and no run leaves a temporary file or a cut CSV.
#include "Bytes.h"
#include "Command.h"
#include "EncodedSound.h"
#include "FrameName.h"
#include "HostileFiles.h"
#include "RenderRun.h"
#include "Scratch.h"
#include "TestName.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr long kToneTicks = 53; // 2 s: ceil((88200 + 2048) / 1764) + 1
constexpr long kNoCsv = -2;     // Rows: l.csv must not be there

// Every regular file under dir (symlinks as their target's name), by path.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    if (entry.is_symlink())
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[name] = ReadText(entry.path());
    else
      files[name] = "(folder)";
  }
  return files;
}

// The scratch folder every case starts from: a 2 s tone, a 40 s silence (1000 CSV rows, 37 KB),
// other names for the tone (a symlink, a hard link, a name starting with '-'), a frames folder
// f/ that already holds a WAV file under a frame's name, a folder other/ holding a file that is no
// frame, the CSV old.csv of an earlier run, and link.csv, a symlink to a CSV in sub/; the video
// old.mkv of an earlier run, and the tone under video names (tone.mkv a symlink, hard.mp4 a hard
// link); dangling links to outputs not yet made (dangling.csv, .mp4 and .mkv into sub/), and
// nowhere.csv, one into a folder that does not exist; cut.png, half a picture.
void MakeFixture(const ScratchDir& dir) {
  WriteSound(dir.File("tone.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 88200,
             [](long i, int) { return static_cast<float>(0.5 * std::sin(0.1 * i)); });
  WriteSound(dir.File("long.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1}, 40 * 8000,
             [](long, int) { return 0.0f; });
  fs::create_symlink("tone.wav", dir.File("link.wav"));
  fs::create_hard_link(dir.File("tone.wav"), dir.File("hard.wav"));
  fs::copy_file(dir.File("tone.wav"), dir.File("-dash.wav"));
  fs::create_directories(dir.File("f"));
  fs::create_directories(dir.File("sub"));
  fs::copy_file(dir.File("tone.wav"), dir.File("f/frame_00003.png"));
  fs::create_directories(dir.File("other"));
  std::ofstream(dir.File("other/notes.txt")) << "not a frame\n";
  std::ofstream(dir.File("old.csv")) << "frame,time_ms\n0,0\n";
  std::ofstream(dir.File("sub/out.csv")) << "frame,time_ms\n0,0\n";
  fs::create_symlink("sub/out.csv", dir.File("link.csv"));
  std::ofstream(dir.File("old.mkv")) << "an earlier video\n";
  fs::create_symlink("tone.wav", dir.File("tone.mkv"));
  fs::create_hard_link(dir.File("tone.wav"), dir.File("hard.mp4"));
  fs::create_directories(dir.File("small"));
  fs::create_directories(dir.File("after"));
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(0xff336699);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  std::ofstream(dir.File("cut.png"), std::ios::binary) << png.left(png.size() / 2).toStdString();
  fs::create_symlink("sub/new.csv", dir.File("dangling.csv"));
  fs::create_symlink("sub/new.mp4", dir.File("dangling.mp4"));
  fs::create_symlink("sub/new.mkv", dir.File("dangling.mkv"));
  fs::create_symlink("no/such/dir/new.csv", dir.File("nowhere.csv"));
}

// The start of a command that runs the rest in a mount namespace of its own,
// whose mounts do not reach this one.
std::string Unshare() {
  return ShellQuoted(MOUNT_NAMESPACE) + " ";
}

// Whether this process may mount a tmpfs in a mount namespace of its own.
bool CanMountTmpfs(std::string& why) {
  ScratchDir dir;
  const ProgramRun run = RunProgram({.Args = {MOUNT_NAMESPACE, "mount", "-t", "tmpfs", "-o",
                                              "size=4k", "tmpfs", dir.Path().string()}});
  why = run.Err;
  return run.Status == 0;
}

enum class Disk {
  Plain,     // the scratch folder as it is
  Small,     // small/ is a tmpfs of a few pages, copied to after/ when the run ends
  ReadOnly,  // small/ is an empty tmpfs mounted read-only
  FileLimit, // no file may grow past 20000 bytes (RLIMIT_FSIZE)
  FullStdout // standard output is /dev/full
};

// Runs the renderer in dir with args (shell words) on the disk asked for.
// Its standard output is a file beside dir, as a shell's > makes it (what
// --levels /dev/stdout leads to).
ProgramRun RenderIn(const ScratchDir& dir, const std::string& args, Disk disk) {
  std::string prefix;
  if (disk == Disk::Small || disk == Disk::ReadOnly)
    prefix = Unshare() + "sh -c 'mount -t tmpfs -o " + (disk == Disk::ReadOnly ? "ro," : "") +
             "size=16k tmpfs small || exit 99; \"$0\" \"$@\"; s=$?; "
             "cp -a small/. after/; exit $s' ";
  if (disk == Disk::FileLimit)
    prefix = "prlimit --fsize=20000 ";
  Program render = RenderProgram(dir, args, prefix);
  const std::string out = dir.Path().string() + ".out";
  render.StdoutFile = disk == Disk::FullStdout ? "/dev/full" : out;
  ProgramRun run = RunProgram(render);
  if (disk != Disk::FullStdout) {
    run.Out = ReadText(out);
    fs::remove(out);
  }
  return run;
}

long CsvRows(const std::string& path) {
  const std::string text = ReadText(path);
  return static_cast<long>(std::count(text.begin(), text.end(), '\n')) - 1;
}

// What a run that stopped early left: only whole frames, ticks 0 .. n-1 with n
// short of the file's ticks, no temporary files.
void ExpectWholeFramesOnly(const fs::path& dir, long ticks) {
  long count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(IsFrameFileName(name)) << "not a frame";
    const QImage image(QString::fromStdString(entry.path().string()));
    EXPECT_EQ(image.size(), QSize(169, 81)) << "a frame that is not whole";
    ++count;
  }
  for (long i = 0; i < count; ++i) {
    const std::string name = FrameFileName(i);
    EXPECT_TRUE(fs::exists(dir / name))
        << name << " missing: frames are not ticks 0.." << count - 1;
  }
  EXPECT_GT(count, 0);
  EXPECT_LT(count, ticks);
}

// Hidden names under dir: what a temporary would have left.
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename().string().front() == '.')
      found.push_back(entry.path().string());
  return found;
}

// Messages hold no control but the newline ending each line: no C0, no DEL,
// no C1 as UTF-8 (raw C1 bytes are not UTF-8 and are escaped as well).
void ExpectNoControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || byte == '\n') << i << " in " << text;
    EXPECT_FALSE(byte == 0xC2 && i + 1 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        << i << " in " << text;
  }
}

const std::string kFull = "No space left on device";

// One run of the renderer with its arguments, and what it must do.
struct ArgumentsCase {
  std::string Args;
  int Status;
  std::vector<std::string> Out; // each found on standard output
  std::string Err;              // found on standard error ("": it stays empty)
  Disk Where = Disk::Plain;
  long Rows = -1;         // rows of l.csv after the run, kNoCsv, or -1
  bool Unchanged = false; // the folder is as it was (always so for status 2)
  long OutRows = -1;      // CSV rows on standard output, or -1
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) {
  *os << c.Args;
}

std::vector<ArgumentsCase> ArgumentsCases() {
  const std::string range = "from 0 to 1000000000";
  return {
      // Options.
      {"--version", 0, {"spectrum-render " SPECTRUM_VERSION "\n"}, ""},
      {"--help",
       0,
       {"usage:", "--levels", "--frames", "--video", "--scale", "--canvas", "--background",
        "--title", "--seconds", "--version", "--help", "--  "},
       ""},
      {"-h --bogus", 0, {"usage:"}, ""},
      {"--help", 1, {}, "standard output: " + kFull, Disk::FullStdout},
      {"--levels l.csv -- -dash.wav", 0, {}, "", Disk::Plain, kToneTicks},
      {"", 2, {}, "no AUDIOFILE"},
      {"tone.wav", 2, {}, "nothing to write: give --levels, --frames or --video\n"},
      {"--seconds 1 -- tone.wav", 2, {}, "nothing to write"},
      {"tone.wav tone.wav", 2, {}, "only one AUDIOFILE"},
      {"-- --levels l.csv", 2, {}, "only one AUDIOFILE"},
      {"--bogus tone.wav", 2, {}, "unknown option --bogus\n"},
      {"tone.wav --levels", 2, {}, "--levels needs a value"},
      {"--levels l.csv -dash.wav", 2, {}, "unknown option -dash.wav"},
      {"--seconds 0.0400001 --levels l.csv tone.wav", 0, {}, "", Disk::Plain, 2},
      {"--seconds 1000000000 --levels l.csv tone.wav", 0, {}, "", Disk::Plain, kToneTicks},
      {"--seconds abc tone.wav", 2, {}, range + ", not 'abc'"},
      {"--seconds -1 tone.wav", 2, {}, range + ", not '-1'"},
      {"--seconds nan tone.wav", 2, {}, range + ", not 'nan'"},
      {"--seconds 0x10 tone.wav", 2, {}, range + ", not '0x10'"},
      {"--seconds ' 5' tone.wav", 2, {}, range + ", not ' 5'"},
      {"--seconds '5 ' tone.wav", 2, {}, range + ", not '5 '"},
      {"--seconds 1e10 tone.wav", 2, {}, range + ", not '1e10'"},
      {"--seconds +5 tone.wav", 2, {}, range},
      {"--seconds 5. tone.wav", 2, {}, range},
      {"--seconds .5 tone.wav", 2, {}, range},
      {"--seconds 1000000000.5 tone.wav", 2, {}, range},
      {"--seconds 99999999999999999999 tone.wav", 2, {}, range},
      {"--levels a.csv --levels b.csv tone.wav", 2, {}, "--levels given twice"},
      {"--frames a --frames b tone.wav", 2, {}, "--frames given twice"},
      {"--seconds 1 --seconds 1 tone.wav", 2, {}, "--seconds given twice"},
      {"--levels '' tone.wav", 2, {}, "--levels needs a value"},
      // Names and values that would break the line or drive the terminal are
      // shown escaped; plain UTF-8 is shown as it is.
      {"--levels l.csv 'nope\n\x1b[31mred.wav'", 1, {}, "nope\\n\\x1b[31mred.wav: cannot open"},
      {"'--bogus\x1b[2J' tone.wav", 2, {}, "unknown option --bogus\\x1b[2J\n"},
      {"--seconds '\xc2\x85\xc2\x9b[2J' tone.wav", 2, {}, "not '\\u0085\\u009b[2J'"},
      {"--levels l.csv 'raw\x85\x9b[2J M\xfcller\\.wav'",
       1,
       {},
       "raw\\x85\\x9b[2J M\\xfcller\\\\.wav: cannot open"},
      {"--levels l.csv 'Müller 音楽.wav'", 1, {}, "spectrum-render: Müller 音楽.wav: cannot open"},
      // "-" is standard output, written as it goes, and no file.
      {"--levels - tone.wav",
       0,
       {"frame,time_ms,b0,", "\n52,2080,0,0,"},
       "",
       Disk::Plain,
       -1,
       true,
       kToneTicks},
      {"--levels - tone.wav", 1, {}, "standard output: " + kFull, Disk::FullStdout, -1, true},
      // So is a name for it; the file it leads to gets the rows.
      {"--levels /dev/stdout tone.wav", 0, {}, "", Disk::Plain, -1, true, kToneTicks},
      // A frames folder that holds frames already is refused; other files do not count.
      {"--frames f tone.wav", 2, {}, "--frames f already holds frames (frame_00003.png)"},
      {"--frames other --seconds 0.2 tone.wav", 0, {}, ""},
      // Outputs that are the input, or one another.
      {"--levels tone.wav tone.wav", 2, {}, "--levels tone.wav is the input file tone.wav"},
      {"--levels link.wav tone.wav", 2, {}, "is the input file"},
      {"--levels tone.wav link.wav", 2, {}, "is the input file"},
      {"--levels hard.wav tone.wav", 2, {}, "is the input file"},
      {"--levels sub/../tone.wav ./tone.wav", 2, {}, "is the input file"},
      {"--frames f f/frame_00003.png", 2, {}, "is one of the --frames files"},
      {"--frames sub/../f ./f/frame_00003.png", 2, {}, "is one of the --frames files"},
      {"--levels f/frame_00000.png --frames f tone.wav", 2, {}, "is one of the --frames files"},
      {"--levels new/frame_00000.png --frames new tone.wav", 2, {}, "is one of the --frames files"},
      {"--levels f --frames f tone.wav", 2, {}, "is the --frames folder"},
      // Outputs that cannot be written.
      {"--levels /dev/full tone.wav", 1, {}, "/dev/full: " + kFull},
      // A CSV is whole or absent, and an earlier one stays as it was.
      {"--levels small/l.csv long.wav", 1, {}, "small/l.csv: " + kFull, Disk::Small, -1, true},
      {"--levels l.csv long.wav", 1, {}, "l.csv: File too large", Disk::FileLimit, -1, true},
      {"--levels old.csv long.wav", 1, {}, "old.csv: File too large", Disk::FileLimit, -1, true},
      // A symlink stays one: the CSV it leads to is replaced, or made where the
      // link dangles, as the shell's > does (checked below).
      {"--levels link.csv tone.wav", 0, {}, ""},
      {"--levels dangling.csv tone.wav", 0, {}, ""},
      {"--video dangling.mp4 --seconds 0.2 tone.wav", 0, {}, ""},
      {"--video dangling.mkv --seconds 0.2 tone.wav", 0, {}, ""},
      {"--levels nowhere.csv tone.wav", 1, {}, "nowhere.csv: No such file or directory"},
      {"--frames small/f tone.wav", 1, {}, "small/f/frame_000", Disk::Small},
      {"--levels l.csv --frames small tone.wav", 1, {}, kFull, Disk::Small, kNoCsv},
      // The video's extension chooses its format; any other is refused.
      {"--video v.avi tone.wav", 2, {}, ".mp4 (H.264 + AAC), .webm (VP9 + Opus) or .mkv"},
      {"--video v.mp4.part tone.wav", 2, {}, "--video needs a file name ending in .mp4"},
      {"--video sub/.webm tone.wav", 2, {}, "--video needs a file name ending in .mp4"},
      {"--video '' tone.wav", 2, {}, "--video needs a value"},
      {"--video a.mp4 --video b.mp4 tone.wav", 2, {}, "--video given twice"},
      {"--video V.WebM --seconds 0.1 tone.wav", 0, {}, ""},
      // --scale is a whole number from 1 to 22, for the video and the frames alike.
      {"--scale 0 --video v.mp4 tone.wav", 2, {}, "from 1 to 22, not '0'"},
      {"--scale 23 --video v.mp4 tone.wav", 2, {}, "from 1 to 22, not '23'"},
      {"--scale -2 --video v.mp4 tone.wav", 2, {}, "not '-2'"},
      {"--scale 2.0 --frames fr tone.wav", 2, {}, "not '2.0'"},
      {"--scale ' 2' --frames fr tone.wav", 2, {}, "not ' 2'"},
      {"--scale 016 --frames fr tone.wav", 2, {}, "not '016'"},
      {"--scale 2 --scale 2 tone.wav", 2, {}, "--scale given twice"},
      {"--scale 22 --video v.mp4 --seconds 0.1 tone.wav", 0, {}, ""},
      // A canvas is a preset or even sides from 240 to 3840, 4K's pixels at most; the
      // scale asked for must fit it, and a background must be a colour or a picture.
      {"--canvas 641x480 --video v.mp4 tone.wav", 2, {}, "even sides from 240 to 3840"},
      {"--canvas 238x240 --video v.mp4 tone.wav", 2, {}, "not '238x240'"},
      {"--canvas 3842x240 --video v.mp4 tone.wav", 2, {}, "not '3842x240'"},
      {"--canvas 3840x3840 --video v.mp4 tone.wav", 2, {}, "at most 3840x2160 pixels"},
      {"--canvas 8k --video v.mp4 tone.wav", 2, {}, "WIDTHxHEIGHT or one of 1080p"},
      {"--canvas 1920X1080 --video v.mp4 tone.wav", 2, {}, "not '1920X1080'"},
      {"--canvas 01920x1080 --video v.mp4 tone.wav", 2, {}, "not '01920x1080'"},
      {"--canvas ' 1920x1080' --video v.mp4 tone.wav", 2, {}, "not ' 1920x1080'"},
      {"--canvas 1080P --video v.mp4 tone.wav", 2, {}, "not '1080P'"},
      {"--canvas 720p --canvas 720p --video v.mp4 tone.wav", 2, {}, "--canvas given twice"},
      {"--canvas 720p --scale 8 --video v.mp4 tone.wav",
       2,
       {},
       "--scale 8 makes the meter 1352x648, larger than the canvas 1280x720"},
      {"--canvas 240x240 --scale 2 --frames fr tone.wav", 2, {}, "larger than the canvas"},
      {"--canvas 720p --background '#12345' --video v.mp4 tone.wav", 2, {}, "not '#12345'"},
      {"--canvas 720p --background '#gg0000' --video v.mp4 tone.wav", 2, {}, "#rrggbb"},
      {"--canvas 720p --background '' --video v.mp4 tone.wav", 2, {}, "needs a value"},
      {"--canvas 720p --background missing.png --video v.mp4 tone.wav",
       2,
       {},
       "--background missing.png: No such file or directory"},
      {"--canvas 720p --background other/notes.txt --video v.mp4 tone.wav",
       2,
       {},
       "--background other/notes.txt: cannot read the picture"},
      {"--canvas 720p --background cut.png --video v.mkv tone.wav",
       2,
       {},
       "--background cut.png: cannot read the picture"},
      {"--canvas 720p --background tone.wav --frames fr tone.wav",
       2,
       {},
       "cannot read the picture"},
      {"--background '#000000' --video v.mp4 tone.wav", 2, {}, "--background needs --canvas"},
      {"--title x --video v.mp4 tone.wav", 2, {}, "--title needs --canvas"},
      {"--canvas 720p --title 'a\x1b[2Jb' --video v.mp4 tone.wav",
       2,
       {},
       "without control characters"},
      {"--canvas 720p --title 'a\tb' --video v.mp4 tone.wav", 2, {}, "without control characters"},
      {"--canvas 720p --title '\xc2\x85' --video v.mp4 tone.wav", 2, {}, "--title needs one line"},
      {"--canvas 720p --title 'M\xfcller' --video v.mp4 tone.wav", 2, {}, "of UTF-8 text"},
      {"--canvas 720p --title '' --title x --video v.mp4 tone.wav", 2, {}, "--title given twice"},
      {"--canvas 720p --title '' --background '#102030' --video v.mp4 --seconds 0.1 tone.wav",
       0,
       {},
       ""},
      // The video that is the input or another output, under any name.
      {"--video tone.mkv tone.wav", 2, {}, "--video tone.mkv is the input file tone.wav"},
      {"--video hard.mp4 link.wav", 2, {}, "is the input file"},
      {"--video sub/../hard.mp4 ./hard.mp4", 2, {}, "is the input file"},
      {"--video v.mp4 --levels ./v.mp4 tone.wav", 2, {}, "--video v.mp4 is --levels ./v.mp4"},
      {"--video v.mkv --frames v.mkv tone.wav", 2, {}, "is the --frames folder"},
      // A video that cannot be finished leaves nothing, and an earlier one stays as it was.
      {"--video small/v.mkv long.wav",
       1,
       {},
       "small/v.mkv: cannot write the",
       Disk::Small,
       -1,
       true},
      {"--video v.mkv long.wav", 1, {}, "File too large", Disk::FileLimit, -1, true},
      {"--video old.mkv long.wav", 1, {}, "File too large", Disk::FileLimit, -1, true},
      {"--levels l.csv --video small/v.mkv long.wav", 1, {}, kFull, Disk::Small, kNoCsv},
      // An .mp4 needs room for itself twice: its fragments fit, their copy does not.
      {"--video small/v.mp4 --seconds 0.2 tone.wav",
       1,
       {},
       "small/v.mp4: cannot finish the video: " + kFull,
       Disk::Small,
       -1,
       true},
      {"--video small/v.mp4 tone.wav",
       1,
       {},
       "small/v.mp4: Read-only file system",
       Disk::ReadOnly,
       -1,
       true},
      {"--video nowhere/v.mp4 tone.wav",
       1,
       {},
       "nowhere/v.mp4: No such file or directory",
       Disk::Plain,
       -1,
       true},
      {"--video old.csv/v.mp4 tone.wav",
       1,
       {},
       "old.csv/v.mp4: Not a directory",
       Disk::Plain,
       -1,
       true},
      // Input that cannot be decoded: no video is begun.
      {"--video v.mp4 other/notes.txt", 1, {}, "other/notes.txt: ", Disk::Plain, -1, true},
  };
}

// A case's name: its arguments in letters, digits and single '_', the disk
// when it is not the plain one, and a number when two would be the same.
std::vector<std::string> ArgumentsCaseNames() {
  std::vector<std::string> names;
  for (const ArgumentsCase& c : ArgumentsCases()) {
    std::string name;
    for (const char ch : TestName(c.Args))
      if (ch != '_' || (!name.empty() && name.back() != '_'))
        name += ch;
    while (!name.empty() && name.back() == '_')
      name.pop_back();
    if (name.empty())
      name = "no_arguments";
    const char* disks[] = {"", "_small_disk", "_read_only_disk", "_file_limit", "_full_stdout"};
    name += disks[static_cast<int>(c.Where)];
    const std::string plain = name;
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
      name = plain + "_" + std::to_string(n);
    names.push_back(name);
  }
  return names;
}

// Each row its own case, named after its arguments, in a fresh fixture.
class SpectrumRenderArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(SpectrumRenderArguments, RefusesBadArgumentsAndNeverLosesOutputOrInput) {
  const ArgumentsCase& c = GetParam();
  if (c.Where == Disk::Small || c.Where == Disk::ReadOnly) {
    static std::string noTmpfs;
    static const bool tmpfs = CanMountTmpfs(noTmpfs);
    if (!tmpfs)
      GTEST_SKIP() << "a full-disk case: cannot mount a tmpfs in a private mount namespace "
                   << "(the kernel allows none here, not even in a user namespace): " << noTmpfs;
  }
  ScratchDir dir;
  MakeFixture(dir);
  const auto before = Snapshot(dir.Path());
  const ProgramRun run = RenderIn(dir, c.Args, c.Where);

  EXPECT_EQ(run.Status, c.Status) << run.Err;
  for (const std::string& text : c.Out)
    EXPECT_NE(run.Out.find(text), std::string::npos) << text << " not in:\n" << run.Out;
  if (c.Err.empty()) {
    EXPECT_EQ(run.Err, "");
  } else {
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
  }
  ExpectNoControls(run.Err);
  if (c.Status != 0) {
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), c.Status) << run.Err;
  }
  if (c.Status == 1) {
    if (c.Where == Disk::Small) {
      EXPECT_NE(run.Err.find(kFull), std::string::npos) << run.Err;
    }
  }
  const auto after = Snapshot(dir.Path());
  if (c.Status == 2) {
    EXPECT_NE(run.Err.find("usage: spectrum-render"), std::string::npos) << run.Err;
    EXPECT_EQ(after, before) << "bad arguments changed the folder";
  }
  if (c.Unchanged) {
    EXPECT_EQ(after, before) << "the run changed the folder";
  }
  EXPECT_EQ(Temporaries(dir.Path()), std::vector<std::string>{});
  for (const char* input : {"tone.wav", "long.wav", "-dash.wav", "f/frame_00003.png",
                            "other/notes.txt", "old.csv", "link.csv", "old.mkv"})
    EXPECT_EQ(after.at(input), before.at(input)) << input << " was changed";
  if (c.Rows >= 0) {
    EXPECT_EQ(CsvRows(dir.File("l.csv")), c.Rows);
  } else if (c.Rows == kNoCsv) {
    EXPECT_FALSE(fs::exists(dir.File("l.csv"))) << "a failed run left its CSV";
  }
  if (c.Args.find("link.csv") != std::string::npos) {
    EXPECT_EQ(CsvRows(dir.File("sub/out.csv")), kToneTicks);
  }
  for (const char* extension : {".csv", ".mp4", ".mkv"})
    if (c.Args.find(std::string("dangling") + extension) != std::string::npos) {
      EXPECT_TRUE(fs::is_symlink(dir.File(std::string("dangling") + extension)));
      EXPECT_GT(fs::file_size(dir.File(std::string("sub/new") + extension)), 0u);
    }
  if (c.Args.find("dangling.csv") != std::string::npos) {
    EXPECT_EQ(CsvRows(dir.File("sub/new.csv")), kToneTicks);
  }
  if (c.OutRows >= 0) {
    EXPECT_EQ(static_cast<long>(std::count(run.Out.begin(), run.Out.end(), '\n')) - 1, c.OutRows);
  }
  if (c.Args.find("--frames small") != std::string::npos)
    ExpectWholeFramesOnly(dir.Path() / "after" /
                              (c.Args.find("small/f") != std::string::npos ? "f" : ""),
                          kToneTicks);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpectrumRenderArguments, testing::ValuesIn(ArgumentsCases()),
                         [](const testing::TestParamInfo<ArgumentsCase>& case_info) {
                           static const std::vector<std::string> names = ArgumentsCaseNames();
                           return names.at(case_info.index);
                         });

// SIGINT and SIGTERM at any moment of a run: the process ends by that signal
// (a shell reports 130 and 143), leaving whole frames of ticks 0 .. n-1, no
// CSV, no video and no temporary. The signal comes right after a frame has appeared, so
// it often meets the next frame or the CSV half-written.
TEST(SpectrumRenderHostile, ASignalLeavesNoTemporaryNoCutCsvAndNoVideo) {
  ScratchDir fixture;
  constexpr long kSeconds = 300, kRate = 8000;
  const std::string audio = fixture.File("long.wav");
  WriteSound(audio, {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, kRate, 1}, kSeconds * kRate,
             [](long i, int) { return static_cast<float>(0.5 * std::sin(0.1 * i)); });
  const long ticks = kSeconds * 25;
  for (const int signal : {SIGINT, SIGTERM}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", round " + std::to_string(round));
      ScratchDir dir;
      const std::string csv = dir.File("l.csv"), frames = dir.File("fr");
      const std::string video = dir.File(round % 2 ? "v.mp4" : "v.mkv");
      const char* argv[] = {SPECTRUM_RENDER, "--levels",     csv.c_str(),
                            "--frames",      frames.c_str(), "--video",
                            video.c_str(),   audio.c_str(),  nullptr};
      pid_t pid = 0;
      ASSERT_EQ(
          posix_spawn(&pid, SPECTRUM_RENDER, nullptr, nullptr, const_cast<char**>(argv), environ),
          0);
      const std::string first = FrameFileName(1 + 7 * round);
      while (!fs::exists(fs::path(frames) / first) && ::waitpid(pid, nullptr, WNOHANG) == 0)
        ::usleep(200);
      ::usleep(static_cast<useconds_t>(round * 97 % 500));
      ::kill(pid, signal);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_FALSE(fs::exists(csv)) << "an interrupted run left its CSV";
      EXPECT_FALSE(fs::exists(video)) << "an interrupted run left its video";
      EXPECT_EQ(Temporaries(dir.Path()), std::vector<std::string>{});
      ExpectWholeFramesOnly(frames, ticks);
    }
  }
}

// Files that are sound all through, though damaged, chained, changing format
// midway, understated by their headers or at the lowest rate: every frame
// they hold is rendered (a tick every 1764 frames at 44.1 kHz, and the last
// past the end), with status 0, and one line where damage was skipped.
std::vector<HostileFile> SoundFiles() {
  std::vector<HostileFile> files = HostileFiles();
  std::erase_if(files, [](const HostileFile& file) { return file.minFileFrames == 0; });
  return files;
}

class SpectrumRenderSound : public testing::TestWithParam<HostileFile> {};

TEST_P(SpectrumRenderSound, RendersAllTheSoundAFileHolds) {
  const HostileFile& file = GetParam();
  auto ticks = [](double frames) { return std::ceil((frames + 2048) / 1764) + 1; };
  ScratchDir dir;
  WriteBytes(dir.File(file.name), file.bytes);
  const ProgramRun run = RenderIn(dir, "--levels l.csv " + ShellQuoted(file.name), Disk::Plain);
  EXPECT_EQ(run.Status, 0) << run.Err;
  if (file.skipsDamage) {
    EXPECT_EQ(WithoutFlacTraces(run.Err),
              "spectrum-render: " + file.name +
                  ": damaged frames were skipped, their time kept as silence\n");
  } else {
    EXPECT_EQ(run.Err, "");
  }
  // At 44.1 kHz, give or take the resampler's tail.
  const double perFrame = 44100.0 / file.fileRate, slack = 44100.0 / 20;
  const auto got = static_cast<double>(CsvRows(dir.File("l.csv")));
  EXPECT_GE(got, ticks(static_cast<double>(file.minFileFrames) * perFrame - slack));
  EXPECT_LE(got, ticks(static_cast<double>(file.maxFileFrames) * perFrame + slack));
}

// Without such files in the table no case is made, and GoogleTest reports the
// suite as never instantiated.
INSTANTIATE_TEST_SUITE_P(Files, SpectrumRenderSound, testing::ValuesIn(SoundFiles()),
                         [](const testing::TestParamInfo<HostileFile>& case_info) {
                           return TestName(case_info.param.name);
                         });

} // namespace
