// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the lock of a pulse threaded main loop for one scope. Every touch of
// a context or stream from outside the loop's own thread goes through one.
#pragma once

#include <pulse/thread-mainloop.h>

class PulseLock {
public:
  explicit PulseLock(pa_threaded_mainloop* loop) : FLoop(loop) { pa_threaded_mainloop_lock(FLoop); }
  ~PulseLock() { pa_threaded_mainloop_unlock(FLoop); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

private:
  pa_threaded_mainloop* FLoop;
};
