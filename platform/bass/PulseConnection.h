// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the sound server: a pulse threaded main loop and one
// context on it. Everything else that talks to the server borrows both.
//
// Threads: the loop runs callbacks on its own thread while holding its lock;
// any other thread takes the lock (PulseLock) before touching the context or
// a stream, and never across a wait that has no deadline.
//
// Lock order: the loop lock first. The locks of the decode queue and the
// output history may be taken while it is held (the write callback does),
// never the other way round, and no other lock is held while taking it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

class PulseLock;

class PulseConnection {
public:
  // Longest wait for the server to accept us or to start a stream, ms.
  static constexpr int kAnswerTimeoutMs = 500;

  // Connects to the default server (no autospawn) as the named application,
  // whose desktop icon (and id) is iconName. On failure returns null and sets
  // error to a short reason.
  [[nodiscard]] static std::unique_ptr<PulseConnection>
  Connect(const std::string& applicationName, const std::string& iconName, std::string& error);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* Loop() const { return FLoop; }
  pa_context* Context() const { return FContext; }

  // With the loop locked by held: waits until done() holds or timeoutMs pass;
  // the loop's callbacks wake it (Signal). Returns done().
  [[nodiscard]] bool WaitLocked(const PulseLock& held, const std::function<bool()>& done,
                                int timeoutMs);
  // From a callback on the loop's thread: wakes WaitLocked.
  void Signal() { pa_threaded_mainloop_signal(FLoop, 0); }
  // With the loop locked: the server's last error as text.
  std::string LastError() const;

private:
  PulseConnection() = default;
  static void OnContextState(pa_context* context, void* self);

  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  bool FWasReady = false; // guarded by the loop lock
  bool FClosing = false;  // guarded by the loop lock
};
