// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the lock of a pulse threaded main loop for one scope. Every touch of
// a context or stream from outside the loop's own thread goes through one;
// the loop's callbacks already run with it held, and taking it there would
// deadlock, so a guard refuses to be made on that thread.
#pragma once

#include <cassert>

#include <pulse/thread-mainloop.h>

class PulseLock {
public:
  explicit PulseLock(pa_threaded_mainloop* loop) : FLoop(loop) {
    assert(!pa_threaded_mainloop_in_thread(FLoop) && "the loop's own thread holds its lock");
    pa_threaded_mainloop_lock(FLoop);
  }
  ~PulseLock() { pa_threaded_mainloop_unlock(FLoop); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

  pa_threaded_mainloop* Loop() const { return FLoop; }

private:
  pa_threaded_mainloop* FLoop;
};
