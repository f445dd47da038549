// SPDX-License-Identifier: GPL-3.0-or-later
// RunProgram: what a program says and how it ends reach the test apart, in
// the folder and environment asked for, and a program that hangs is ended
// with everything it started.
#include "Bytes.h"
#include "Command.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

TEST(RunProgram, KeepsStatusOutputAndErrorApartInTheFolderAndEnvironmentAsked) {
  ScratchDir dir;
  ::setenv("RUN_PROGRAM_TEST_GONE", "here", 1);
  const ProgramRun run =
      RunProgram({.Args = {"sh", "-c",
                           "pwd; echo \"${RUN_PROGRAM_TEST_GONE-unset} $RUN_PROGRAM_TEST_SET $1\"; "
                           "echo oops >&2; exit 3",
                           "sh", "a b"},
                  .Dir = dir.Path(),
                  .Unset = {"RUN_PROGRAM_TEST_GONE"},
                  .Set = {"RUN_PROGRAM_TEST_SET=x=y"}});
  ::unsetenv("RUN_PROGRAM_TEST_GONE");
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Signal, 0);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Out, dir.Path().string() + "\nunset x=y a b\n");
  EXPECT_EQ(run.Err, "oops\n");

  const ProgramRun toFile =
      RunProgram({.Args = {"sh", "-c", "echo saved"}, .StdoutFile = dir.File("out.txt")});
  EXPECT_EQ(toFile.Status, 0);
  EXPECT_EQ(toFile.Out, "");
  EXPECT_EQ(ReadText(dir.File("out.txt")), "saved\n");
  EXPECT_THROW(RunProgram({.Args = {dir.File("no-such-program")}}), std::runtime_error);
}

TEST(RunProgram, AProgramPastItsTimeIsKilledWithWhatItStarted) {
  ScratchDir dir;
  const std::string pidFile = dir.File("child.pid");
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run =
      RunProgram({.Args = {"sh", "-c", "sleep 60 & echo $! >\"$0\"; echo started; wait", pidFile},
                  .Timeout = std::chrono::milliseconds(500)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(run.TimedOut);
  EXPECT_EQ(run.Status, -1);
  EXPECT_EQ(run.Signal, SIGKILL);
  EXPECT_EQ(run.Out, "started\n");
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  ASSERT_GT(child, 0);
  // The child is not ours to reap: it is gone once it is no longer in /proc
  // or a zombie there.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string id, comm, state;
    gone = !(stat >> id >> comm >> state) || state == "Z";
    if (!gone)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the program's child " << child << " still runs";
}

} // namespace
