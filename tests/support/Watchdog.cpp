// SPDX-License-Identifier: GPL-3.0-or-later
#include "Watchdog.h"

#include <cstdlib>
#include <unistd.h>

// A thread sleeps on a condition variable until the destructor sets the flag or the limit passes,
// which ends the process.
Watchdog::Watchdog(std::chrono::milliseconds limit, std::string what) : FStderr(dup(2)) {
  FThread = std::thread([this, limit, what = std::move(what)] {
    std::unique_lock lock(FMutex);
    if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
      const std::string msg = "\nwatchdog: " + what + " did not finish within " +
                              std::to_string(limit.count()) + " ms\n";
      (void)!write(FStderr >= 0 ? FStderr : 2, msg.data(), msg.size());
      // _Exit runs no destructors or atexit handlers, which might block as well.
      std::_Exit(124);
    }
  });
}

Watchdog::~Watchdog() {
  {
    // Set under the mutex, so the change cannot slip between the thread's check and its sleep.
    std::lock_guard lock(FMutex);
    FFinished = true;
  }
  FDone.notify_one();
  FThread.join();
  if (FStderr >= 0)
    close(FStderr);
}
