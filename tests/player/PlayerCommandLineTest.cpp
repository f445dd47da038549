// SPDX-License-Identifier: GPL-3.0-or-later
// The player's command line, answered before anything else starts: run with
// no display at all and a sound server address where only the test listens,
// so an answer that opened a window or reached the sound server shows.
#include "Command.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket the player would reach as its sound server (PULSE_SERVER).
class Listener {
public:
  explicit Listener(const std::string& path) {
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (FSocket < 0 ||
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FSocket, 8) != 0)
      throw std::runtime_error("cannot listen on " + path);
  }
  ~Listener() { ::close(FSocket); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool Contacted() const {
    const int client = ::accept(FSocket, nullptr, nullptr);
    if (client < 0)
      return false;
    ::close(client);
    return true;
  }

private:
  int FSocket = -1;
};

class PlayerCommandLine : public testing::Test {
protected:
  PlayerCommandLine() : FServer(FDir.File("pulse")) {}

  // Runs the player with args and the environment of a session with no
  // display (plus extra, NAME=VALUE each); standard output goes to out, or is
  // captured.
  ProgramRun Run(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
                 const std::string& out = "") {
    Program player{.Args = {SPECTRUM},
                   .Unset = {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "QT_QPA_PLATFORM"},
                   .Set = {"PULSE_SERVER=unix:" + FDir.File("pulse")},
                   .StdoutFile = out};
    player.Args.insert(player.Args.end(), args.begin(), args.end());
    player.Set.insert(player.Set.end(), extra.begin(), extra.end());
    return RunProgram(player);
  }

  ScratchDir FDir;
  Listener FServer;
};

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST_F(PlayerCommandLine, HelpAndVersionGoToStandardOutput) {
  const struct {
    std::vector<std::string> Args;
    std::string FirstLine;
  } cases[] = {
      {{"-h"}, "usage: spectrum [--] [FILE]"},
      {{"--help"}, "usage: spectrum [--] [FILE]"},
      {{"song.mp3", "--help"}, "usage: spectrum [--] [FILE]"},
      {{"--version"}, "spectrum " SPECTRUM_VERSION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const ProgramRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(FirstLine(run.Out), c.FirstLine) << run.Out;
    EXPECT_EQ(run.Err, "");
    EXPECT_FALSE(FServer.Contacted());
  }
  EXPECT_NE(Run({"--help"}).Out.find("\n  --          end of options"), std::string::npos);
}

TEST_F(PlayerCommandLine, BadArgumentsGiveOneLineAndTheUsageAndStatusTwo) {
  const struct {
    std::vector<std::string> Args;
    std::string Line;
  } cases[] = {
      {{"--bogus"}, "spectrum: unknown option --bogus"},
      {{"-x", "song.mp3"}, "spectrum: unknown option -x"},
      // The toolkit's own options are not read.
      {{"-platform", "offscreen", "song.mp3"}, "spectrum: unknown option -platform"},
      // Whatever an option holds, one line that cannot drive the terminal.
      {{"--bogus\x1b[2J"}, "spectrum: unknown option --bogus\\x1b[2J"},
      {{"--nel\xc2\x85-csi\xc2\x9b[2J"}, "spectrum: unknown option --nel\\u0085-csi\\u009b[2J"},
      {{"--raw\x85\x9b\n"}, "spectrum: unknown option --raw\\x85\\x9b\\n"},
      {{""}, "spectrum: the file name is empty"},
      {{"--", ""}, "spectrum: the file name is empty"},
      {{"a.mp3", "b.mp3"}, "spectrum: only one FILE"},
      {{"--", "a.mp3", "-b.mp3"}, "spectrum: only one FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    const ProgramRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Line + "\nusage: spectrum [--] [FILE]\n"
                                "       spectrum -h | --help | --version\n");
    EXPECT_FALSE(FServer.Contacted());
  }
}

TEST_F(PlayerCommandLine, AnAnswerThatCannotBeWrittenIsStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const ProgramRun run = Run({option}, {}, "/dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "spectrum: standard output: No space left on device\n");
  }
}

// Started with no display, or one that refuses the connection: one line
// naming what was tried, status 1, no abort, and the sound server never
// reached; none of the toolkit's notes beside it.
TEST_F(PlayerCommandLine, NoDisplayIsOneLineAndStatusOne) {
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X987")) << "display :987 is taken";
  const std::string nowhere = FDir.File("wayland-0");
  const struct {
    std::vector<std::string> Env;
    std::vector<std::string> Args;
    std::string Line;
  } cases[] = {
      {{},
       {},
       "spectrum: no display to open the window on: "
       "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {{},
       {"song.mp3"},
       "spectrum: no display to open the window on: "
       "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      // A file named like an option, after --, is a file to play.
      {{"DISPLAY=:987"},
       {"--", "-h"},
       "spectrum: cannot connect to the display (DISPLAY=':987', WAYLAND_DISPLAY not set)"},
      {{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + nowhere},
       {"song.mp3"},
       "spectrum: cannot connect to the display (DISPLAY not set, WAYLAND_DISPLAY='" + nowhere +
           "', QT_QPA_PLATFORM='wayland')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    const ProgramRun run = Run(c.Args, c.Env);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Line + "\n");
    EXPECT_FALSE(FServer.Contacted());
  }
}

} // namespace
