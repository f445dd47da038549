// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds on time: a hang must fail the test, not stall the suite.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the process (status 124) with a message naming what when it is not
// destroyed within limit. The message goes to standard error as it was when
// the watchdog was made, so a capture of it started later does not swallow it.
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
  int FStderr; // a copy of standard error as it was at construction
  std::thread FThread;
};

// Shell commands a watchdog that fires runs, in turn, before it ends the
// process: a sound server's stop, so that a hang leaves nothing running.
// The id takes the command off the list again.
int RunIfAWatchdogFires(std::string command);
void ForgetIfAWatchdogFires(int id);

// Seconds since an instant, for bounds on how long a call took.
inline double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
