// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping the private sound server through the shared test
// support scripts.
#include "TestServer.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

// Runs shell commands and manages a private daemon through them. The constructor makes a folder,
// starts the daemon, publishes its address in PULSE_SERVER and reads its process number; the
// destructor undoes the daemon and folder.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  std::array<char, 4096> chunk;
  std::size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    out.append(chunk.data(), got);
  pclose(pipe);
  return out;
}

TestServer::TestServer() {
  // mkdtemp replaces the six X's in place, so this must be a writable array.
  char dir[] = "/tmp/bassXXXXXX";
  if (!mkdtemp(dir)) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  FDir = dir;
  std::string line = RunCommand(std::string(TEST_SUPPORT_DIR) + "/pulse-start.sh " + FDir);
  const std::string key = "PULSE_SERVER=";
  // Requires the key at the very start of the output.
  if (line.rfind(key, 0) != 0) {
    ADD_FAILURE() << "private PulseAudio did not start";
    return;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  setenv("PULSE_SERVER", line.substr(key.size()).c_str(), 1);
  // If the file cannot be opened, FPid stays -1 and Ok() is false.
  std::ifstream(FDir + "/pulse.pid") >> FPid;
}

TestServer::~TestServer() {
  if (FPid > 0)
    kill(FPid, SIGCONT); // in case a test left it stopped
  if (!FDir.empty()) {
    RunCommand(std::string(TEST_SUPPORT_DIR) + "/pulse-stop.sh " + FDir);
    RunCommand("rm -rf " + FDir);
  }
}

void TestServer::Kill() {
  if (FPid > 0)
    kill(FPid, SIGKILL);
  RunCommand(std::string(TEST_SUPPORT_DIR) + "/pulse-stop.sh " + FDir);
}
