// SPDX-License-Identifier: GPL-3.0-or-later
// A private PulseAudio daemon with the null sink "e2e" for one test process,
// in a fresh temporary directory; PULSE_SERVER points at it while it lives.
#pragma once

#include <string>
#include <sys/types.h>

class TestServer {
public:
  TestServer();  // fails the test (and leaves Ok() false) when it cannot start
  ~TestServer(); // stops the daemon and removes the directory
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool Ok() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }
  const std::string& Dir() const { return FDir; }
  // Stops the daemon now (as if the sound server went away).
  void Kill();

private:
  std::string FDir;
  pid_t FPid = -1;
};

// Runs a shell command, returns its standard output.
std::string RunCommand(const std::string& command);
