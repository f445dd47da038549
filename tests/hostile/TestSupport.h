// SPDX-License-Identifier: GPL-3.0-or-later
// What the hostile-input tests share: scratch directories, a watchdog that
// turns a hang into a failure, capture of standard error, and a private
// sound server the test can kill or freeze.
#pragma once

#include "HostileFiles.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace fs = std::filesystem;

// A fresh directory under /tmp (short, for socket paths), removed at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return FPath; }

private:
  fs::path FPath;
};

void WriteBytes(const fs::path& path, const Bytes& bytes);

// Ends the process with a message when it is not destroyed within the given
// time: a hang must fail the test, not stall the suite.
class Watchdog {
public:
  Watchdog(std::chrono::milliseconds limit, std::string what);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  std::mutex FMutex;
  std::condition_variable FDone;
  bool FFinished = false;
  std::thread FThread;
};

// Everything written to file descriptor 2 while it lives.
class StderrCapture {
public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Stops capturing and returns what was written.
  std::string Take();

private:
  int FSaved = -1;
  FILE* FFile = nullptr;
};

// Seconds since an instant, for bounds on how long a call took.
inline double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A private PulseAudio daemon with a null sink "e2e" of 32-bit float samples
// (so a sample beyond full scale reaches the monitor unclipped), started by
// the project's support script. PULSE_SERVER points at it while it lives.
class PrivateServer {
public:
  PrivateServer();
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  bool Running() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }
  void Signal(int sig);
  // SIGKILL, and wait until the process is gone.
  void Kill();

private:
  TempDir FDir;
  pid_t FPid = -1;
};

// Records the null sink's monitor (stereo float at 48 kHz) on its own
// connection and thread; Peak() is the largest |sample| so far.
class MonitorRecorder {
public:
  MonitorRecorder();
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  bool Ok() const { return FOk; }
  float Peak() const;
  double Seconds() const; // of audio recorded

private:
  void Run();
  struct pa_simple* FConn = nullptr;
  bool FOk = false;
  mutable std::mutex FMutex;
  float FPeak = 0.0f;
  std::size_t FFrames = 0;
  bool FStop = false;
  std::thread FThread;
};
