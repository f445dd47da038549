// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the sound server: a pulse threaded main loop and one
// context on it. Everything else that talks to the server borrows both.
// When the server goes away the connection says so once, then tries again
// every kRetryMs on the loop's own thread until a server answers at the same
// address; each success counts up Generation(), so a stream can tell that
// it may start again.
//
// Threads: the loop runs callbacks on its own thread while holding its lock;
// any other thread takes the lock (PulseLock) before touching the context or
// a stream, and never across a wait that has no deadline.
//
// Lock order: the loop lock first. The locks of the decode queue and the
// output history may be taken while it is held (the write callback does),
// never the other way round, and no other lock is held while taking it.
#pragma once

#include <atomic>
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
  // How often a lost server is looked for again, ms.
  static constexpr int kRetryMs = 250;

  // Connects to the default server (no autospawn) as the named application,
  // whose desktop icon (and id) is iconName, if any. On failure returns null and sets
  // error to a short reason.
  [[nodiscard]] static std::unique_ptr<PulseConnection>
  Connect(const std::string& applicationName, const std::string& iconName, std::string& error);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* Loop() const { return FLoop; }
  // With the loop locked: the current context (a new one after a reconnect).
  pa_context* Context() const { return FContext; }
  // How many times the server was found again after a loss; any thread.
  unsigned Generation() const { return FGeneration.load(std::memory_order_acquire); }

  // With the loop locked by held: waits until done() holds or timeoutMs pass;
  // the loop's callbacks wake it (Signal). Returns done().
  [[nodiscard]] bool WaitLocked(const PulseLock& held, const std::function<bool()>& done,
                                int timeoutMs);
  // From a callback on the loop's thread: wakes WaitLocked.
  void Signal() { pa_threaded_mainloop_signal(FLoop, 0); }
  // With the loop locked: the server's last error as text.
  std::string LastError() const;

private:
  PulseConnection(const std::string& applicationName, const std::string& iconName);
  // With the loop locked: a context on the loop, not yet connected.
  [[nodiscard]] pa_context* NewContext();
  static void OnContextState(pa_context* context, void* self);
  // On the loop's thread: look for the server again in kRetryMs.
  void ScheduleRetry();
  static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when,
                      void* self);

  const std::string FApplicationName;
  const std::string FIconName;
  pa_threaded_mainloop* FLoop = nullptr;
  // The rest is guarded by the loop lock.
  pa_context* FContext = nullptr;
  pa_time_event* FRetry = nullptr; // set while a retry waits
  bool FWasReady = false;          // the context reached READY and has not failed since
  bool FLost = false;              // the server went away: looking for it again
  bool FClosing = false;
  std::atomic<unsigned> FGeneration{0};
};
