// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program or a helper command from a test.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// What a test runs: a program (a path, or a name looked up in PATH) with its
// arguments, in a folder, with this process's environment changed as asked.
struct Program {
  std::vector<std::string> Args{};  // Args[0] is the program
  std::filesystem::path Dir{};      // where it runs; empty: here
  std::vector<std::string> Unset{}; // variables it does not get
  std::vector<std::string> Set{};   // NAME=VALUE, replacing a variable of that name
  std::string StdoutFile{};         // its standard output goes there; empty: captured
  std::chrono::milliseconds Timeout{std::chrono::seconds(60)};
};

struct ProgramRun {
  int Status = -1;       // the exit status; -1 when it ended by a signal or did not start
  int Signal = 0;        // the signal that ended it, or 0
  bool TimedOut = false; // it ran past its timeout and was killed (with its children)
  std::string Out;       // standard output, unless sent to a file
  std::string Err;       // standard error
};

// Runs program with standard input from /dev/null, in a process group of its
// own, and waits for it; past its timeout the group is killed. Throws when it
// cannot be started.
ProgramRun RunProgram(const Program& program);

// word as one word of a /bin/sh command, whatever it holds.
std::string ShellQuoted(const std::string& word);

// Runs command with /bin/sh and returns its standard output (its standard
// error is passed on to this process's).
std::string RunCommand(const std::string& command);
