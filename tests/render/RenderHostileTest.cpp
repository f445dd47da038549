// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum-render given hostile arguments and outputs: malformed or repeated
// options, outputs that are the input or each other, and outputs on a file
// system that fills up. Whatever happens, the input is never changed, bad
// arguments write nothing, and a failed write ends the run with status 1 and
// one line that names the file and the system's reason.
#include "SoundFiles.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sndfile.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr long kToneTicks = 53; // 2 s: ceil((88200 + 2048) / 1764) + 1

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every regular file under dir (symlinks as their target's name), by path.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_symlink())
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[name] = Slurp(entry.path());
    else
      files[name] = "(folder)";
  }
  return files;
}

// The scratch folder every case starts from: a 2 s tone, a 40 s silence (1000 CSV rows, 37 KB),
// other names for the tone (a symlink, a hard link, a name starting with '-'), and a frames folder
// f/ that already holds a WAV file under a frame's name.
void MakeFixture(const ScratchDir& dir) {
  ASSERT_TRUE(WriteSound(dir.File("tone.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 88200,
                         [](long i, int) { return static_cast<float>(0.5 * std::sin(0.1 * i)); }));
  ASSERT_TRUE(WriteSound(dir.File("long.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1},
                         40 * 8000, [](long, int) { return 0.0f; }));
  fs::create_symlink("tone.wav", dir.File("link.wav"));
  fs::create_hard_link(dir.File("tone.wav"), dir.File("hard.wav"));
  fs::copy_file(dir.File("tone.wav"), dir.File("-dash.wav"));
  fs::create_directories(dir.File("f"));
  fs::create_directories(dir.File("sub"));
  fs::copy_file(dir.File("tone.wav"), dir.File("f/frame_00003.png"));
  fs::create_directories(dir.File("small"));
  fs::create_directories(dir.File("after"));
}

// unshare's option for the new mount namespace's propagation. Mounts made there
// must not reach this namespace: "private" makes sure of it, but fails in a
// chroot (its root is no mount point). Where no mount is shared, as in a chroot
// set up in a private namespace, nothing can propagate back, and "unchanged" is
// as safe.
std::string Unshare() {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);)
    if (line.find(" shared:") != std::string::npos)
      return "unshare -m --propagation private ";
  return "unshare -m --propagation unchanged ";
}

// Whether this process may mount a tmpfs in a mount namespace of its own.
bool CanMountTmpfs(std::string& why) {
  ScratchDir dir;
  const std::string command = Unshare() + "mount -t tmpfs -o size=4k tmpfs " +
                              Quote(dir.Path().string()) + " 2>" + Quote(dir.File("err"));
  if (std::system(command.c_str()) == 0)
    return true;
  why = Slurp(dir.File("err"));
  return false;
}

struct Outcome {
  int Status = -1;
  std::string Out, Err;
};

enum class Disk {
  Plain,     // the scratch folder as it is
  Small,     // small/ is a tmpfs of a few pages, copied to after/ when the run ends
  FullStdout // standard output is /dev/full
};

// Runs the renderer in dir with args (shell words).
Outcome RenderIn(const ScratchDir& dir, const std::string& args, Disk disk) {
  const std::string out = dir.Path().string() + ".out", err = dir.Path().string() + ".err";
  std::string command = "cd " + Quote(dir.Path().string()) + " && ";
  if (disk == Disk::Small)
    command += Unshare() +
               "sh -c "
               "'mount -t tmpfs -o size=16k tmpfs small || exit 99; \"$0\" \"$@\"; s=$?; "
               "cp -a small/. after/; exit $s' ";
  command += Quote(SPECTRUM_RENDER) + " " + args + " 2>" + Quote(err) + " >" +
             (disk == Disk::FullStdout ? std::string("/dev/full") : Quote(out));
  const int status = std::system(command.c_str());
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

long CsvRows(const std::string& path) {
  const std::string text = Slurp(path);
  return static_cast<long>(std::count(text.begin(), text.end(), '\n')) - 1;
}

// What a run on the full tmpfs left: only whole frames, ticks 0 .. n-1 with n
// short of the file's ticks (the run stopped at the first failure), no
// temporary files.
void ExpectWholeFramesOnly(const fs::path& dir) {
  long count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ASSERT_EQ(name.rfind("frame_", 0), 0u) << "not a frame";
    const QImage image(QString::fromStdString(entry.path().string()));
    EXPECT_EQ(image.size(), QSize(169, 81)) << "a frame that is not whole";
    ++count;
  }
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05ld.png", i);
    EXPECT_TRUE(fs::exists(dir / name))
        << name << " missing: frames are not ticks 0.." << count - 1;
  }
  EXPECT_GT(count, 0);
  EXPECT_LT(count, kToneTicks);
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

TEST(SpectrumRenderHostile, RefusesBadArgumentsAndNeverLosesOutputOrInput) {
  const std::string range = "from 0 to 1000000000";
  const std::string full = "No space left on device";
  const struct {
    std::string Args;
    int Status;
    std::vector<std::string> Out; // each found on standard output
    std::string Err;              // found on standard error ("": it stays empty)
    Disk Where = Disk::Plain;
    long Rows = -1; // rows of l.csv after the run, or -1
  } cases[] = {
      // Options.
      {"--version", 0, {"spectrum-render " SPECTRUM_VERSION "\n"}, ""},
      {"--help",
       0,
       {"usage:", "--levels", "--frames", "--seconds", "--version", "--help", "--  "},
       ""},
      {"-h --bogus", 0, {"usage:"}, ""},
      {"--help", 1, {}, "standard output: " + full, Disk::FullStdout},
      {"--levels l.csv -- -dash.wav", 0, {}, "", Disk::Plain, kToneTicks},
      {"-- --levels l.csv", 2, {}, "only one AUDIOFILE"},
      {"--levels l.csv -dash.wav", 2, {}, "unknown option -dash.wav"},
      {"--seconds 0.0400001 --levels l.csv tone.wav", 0, {}, "", Disk::Plain, 2},
      {"--seconds 1000000000 --levels l.csv tone.wav", 0, {}, "", Disk::Plain, kToneTicks},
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
      {"'nope\n\x1b[31mred.wav'", 1, {}, "nope\\n\\x1b[31mred.wav: cannot open"},
      {"'--bogus\x1b[2J' tone.wav", 2, {}, "unknown option --bogus\\x1b[2J\n"},
      {"--seconds '\xc2\x85\xc2\x9b[2J' tone.wav", 2, {}, "not '\\u0085\\u009b[2J'"},
      {"'raw\x85\x9b[2J M\xfcller\\.wav'",
       1,
       {},
       "raw\\x85\\x9b[2J M\\xfcller\\\\.wav: cannot open"},
      {"'Müller 音楽.wav'", 1, {}, "spectrum-render: Müller 音楽.wav: cannot open"},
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
      {"--levels /dev/full tone.wav", 1, {}, "/dev/full: " + full},
      {"--levels small/l.csv long.wav", 1, {}, "small/l.csv: " + full, Disk::Small},
      {"--frames small/f tone.wav", 1, {}, "small/f/frame_000", Disk::Small},
      {"--levels l.csv --frames small tone.wav", 1, {}, full, Disk::Small},
  };

  std::string noTmpfs;
  const bool tmpfs = CanMountTmpfs(noTmpfs);
  int skipped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    if (c.Where == Disk::Small && !tmpfs) {
      ++skipped;
      continue;
    }
    ScratchDir dir;
    MakeFixture(dir);
    const auto before = Snapshot(dir.Path());
    const Outcome run = RenderIn(dir, c.Args, c.Where);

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
        EXPECT_NE(run.Err.find(full), std::string::npos) << run.Err;
      }
    }
    const auto after = Snapshot(dir.Path());
    if (c.Status == 2) {
      EXPECT_NE(run.Err.find("usage: spectrum-render"), std::string::npos) << run.Err;
      EXPECT_EQ(after, before) << "bad arguments changed the folder";
    }
    for (const char* input : {"tone.wav", "long.wav", "-dash.wav", "f/frame_00003.png"})
      EXPECT_EQ(after.at(input), before.at(input)) << input << " was changed";
    if (c.Rows >= 0) {
      EXPECT_EQ(CsvRows(dir.File("l.csv")), c.Rows);
    }
    if (c.Args.find("--frames small") != std::string::npos)
      ExpectWholeFramesOnly(dir.Path() / "after" /
                            (c.Args.find("small/f") != std::string::npos ? "f" : ""));
  }
  if (skipped > 0)
    GTEST_SKIP() << skipped << " full-disk cases not run: cannot mount a tmpfs in a private mount "
                 << "namespace (needs root or CAP_SYS_ADMIN): " << noTmpfs;
}

} // namespace
