// SPDX-License-Identifier: GPL-3.0-or-later
// Connecting to the sound server with a deadline, finding it again after it
// went away, and letting go of it without waiting on the server (it may be
// hung or gone).
#include "PulseConnection.h"

#include "PulseLock.h"
#include "SayFailure.h"

#include <cassert>

#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

namespace {

// Once the loop runs, the state here changes under the loop lock. Connect sleeps in WaitLocked
// until OnContextState reports a settled context or a Deadline expires. After that first success,
// a broken context leads from OnContextState through ScheduleRetry to OnRetry, which puts a fresh
// context in its place, and this repeats until one becomes ready.
struct Deadline {
  PulseConnection* connection;
  bool expired = false;
};

void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
  auto* deadline = static_cast<Deadline*>(userdata);
  deadline->expired = true;
  // Without a wake-up, WaitLocked would sleep on past its deadline.
  deadline->connection->Signal();
}

struct timeval In(int ms) {
  struct timeval when;
  pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC);
  return when;
}

} // namespace

PulseConnection::PulseConnection(const std::string& applicationName, const std::string& iconName)
    : FApplicationName(applicationName), FIconName(iconName) {}

std::unique_ptr<PulseConnection> PulseConnection::Connect(const std::string& applicationName,
                                                          const std::string& iconName,
                                                          std::string& error) {
  // Owned from the start, so each early return below cleans up through the destructor, which copes
  // with a null FLoop or FContext.
  std::unique_ptr<PulseConnection> self(new PulseConnection(applicationName, iconName));
  self->FLoop = pa_threaded_mainloop_new();
  if (!self->FLoop) {
    error = "cannot create the sound server's event loop";
    return nullptr;
  }
  self->FContext = self->NewContext();
  if (!self->FContext) {
    error = "cannot create a sound server context";
    return nullptr;
  }
  if (pa_threaded_mainloop_start(self->FLoop) < 0) {
    error = "cannot start the sound server's event loop";
    return nullptr;
  }

  // Declared after self, so on a failed return the lock is released before the destructor stops
  // the loop.
  PulseLock lock(self->FLoop);
  if (pa_context_connect(self->FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    error = "no sound server: " + self->LastError();
    return nullptr;
  }
  pa_context* context = self->FContext;
  // A failed context counts as settled too, so a refusal ends the wait at once instead of using up
  // the timeout; the state check after the wait tells the two apart.
  auto settled = [context] {
    pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  };
  if (!self->WaitLocked(lock, settled, kAnswerTimeoutMs)) {
    error = "no sound server: no answer within " + std::to_string(kAnswerTimeoutMs) + " ms";
    return nullptr;
  }
  if (pa_context_get_state(context) != PA_CONTEXT_READY) {
    error = "no sound server: " + self->LastError();
    return nullptr;
  }
  // Only from here on does a broken context count as a loss; a failed first connection is returned
  // as an error and not retried.
  self->FWasReady = true;
  return self;
}

// Returns an unconnected context whose one reference the caller owns, or null. FLoop must exist
// already.
pa_context* PulseConnection::NewContext() {
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, FApplicationName.c_str());
  // The mixer shows the desktop icon of that name beside the stream.
  if (!FIconName.empty()) {
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, FIconName.c_str());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, FIconName.c_str());
  }
  pa_context* context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(FLoop),
                                                     FApplicationName.c_str(), props);
  // The context keeps its own copy of the properties.
  pa_proplist_free(props);
  if (context)
    pa_context_set_state_callback(context, &PulseConnection::OnContextState, this);
  return context;
}

PulseConnection::~PulseConnection() {
  if (!FLoop)
    return;
  {
    // This block gives up the lock before the loop is stopped: stopping joins the loop thread,
    // which needs the lock to finish.
    PulseLock lock(FLoop);
    FClosing = true;
    if (FRetry)
      pa_threaded_mainloop_get_api(FLoop)->time_free(FRetry);
    if (FContext) {
      // Cleared first, because disconnecting changes the state and would call back into this
      // object.
      pa_context_set_state_callback(FContext, nullptr, nullptr);
      pa_context_disconnect(FContext);
      pa_context_unref(FContext);
    }
  }
  // The loop thread only polls, so it stops at once even when the server hangs.
  pa_threaded_mainloop_stop(FLoop);
  pa_threaded_mainloop_free(FLoop);
}

// The caller holds the loop lock and must not be on the loop thread. The wait releases the lock
// while it sleeps, so callbacks can run and change what done looks at.
bool PulseConnection::WaitLocked([[maybe_unused]] const PulseLock& held,
                                 const std::function<bool()>& done, int timeoutMs) {
  assert(held.Loop() == FLoop);
  if (done())
    return true;
  Deadline deadline{this};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(FLoop);
  const struct timeval when = In(timeoutMs);
  pa_time_event* timer = api->time_new(api, &when, &OnDeadline, &deadline);
  // Any signal on this loop ends the wait, so both conditions are checked again each time.
  while (!done() && !deadline.expired)
    pa_threaded_mainloop_wait(FLoop);
  // The timer points at deadline on this stack frame, so it must go before the return.
  api->time_free(timer);
  // Asked once more, so an answer that arrives together with the deadline still counts as success.
  return done();
}

std::string PulseConnection::LastError() const {
  return pa_strerror(pa_context_errno(FContext));
}

void PulseConnection::OnContextState(pa_context* context, void* userdata) {
  auto* self = static_cast<PulseConnection*>(userdata);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY && self->FLost) {
    // Found again: streams may start on it. Nothing to say.
    self->FLost = false;
    self->FWasReady = true;
    // PlayingStream::Fft compares this number with its stream's to learn that a server is back.
    // The first connection leaves it alone, since FLost is false then.
    self->FGeneration.fetch_add(1, std::memory_order_release);
  } else if (!PA_CONTEXT_IS_GOOD(state) && !self->FClosing) {
    if (self->FWasReady) {
      // Cleared so that failing retries do not report the loss again; FLost stays set until a
      // context is ready and keeps the retries going.
      self->FWasReady = false;
      self->FLost = true;
      SayFailure("lost the sound server: " + self->LastError());
    }
    if (self->FLost)
      self->ScheduleRetry(); // quietly: the loss has been told
  }
  self->Signal();
}

void PulseConnection::ScheduleRetry() {
  // A non-null FRetry means a timer is pending, so repeated failures never stack up timers.
  if (FRetry)
    return;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(FLoop);
  const struct timeval when = In(kRetryMs);
  FRetry = api->time_new(api, &when, &PulseConnection::OnRetry, this);
}

void PulseConnection::OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                              void* userdata) {
  auto* self = static_cast<PulseConnection*>(userdata);
  api->time_free(event);
  // Must be cleared before any ScheduleRetry below, which would otherwise take the freed timer for
  // a pending one and stop retrying.
  self->FRetry = nullptr;
  pa_context* fresh = self->NewContext();
  if (!fresh) {
    // The failed context stays in FContext, so LastError and the destructor still have one to use.
    self->ScheduleRetry();
    return;
  }
  // The failed context goes; streams made on it keep it alive until they go.
  pa_context_set_state_callback(self->FContext, nullptr, nullptr);
  pa_context_unref(self->FContext);
  self->FContext = fresh;
  // If the state callback has already scheduled a retry for this failure, the second call does
  // nothing.
  if (pa_context_connect(fresh, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    self->ScheduleRetry();
}
