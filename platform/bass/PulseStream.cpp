// SPDX-License-Identifier: GPL-3.0-or-later
// A pulse playback stream that asks its feed for frames, with the position
// the listener hears taken from the latency the server reports.
#include "PulseStream.h"

#include "Frame.h"
#include "PulseConnection.h"
#include "PulseLock.h"
#include "SayFailure.h"

#include <algorithm>
#include <cassert>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/timeval.h>

namespace {

// A failed stream lets go of its context once the connection broke.
bool OnLiveConnection(pa_stream* stream) {
  pa_context* context = pa_stream_get_context(stream);
  return context && pa_context_get_state(context) == PA_CONTEXT_READY;
}

} // namespace

PulseStream::PulseStream(PulseConnection& connection, int rate, Feed feed)
    : FConnection(connection), FRate(rate), FFeed(std::move(feed)) {}

PulseStream::~PulseStream() {
  PulseLock lock(FConnection.Loop());
  // Dropping the reference does not cancel the question. It was asked with no callback, so a late
  // answer touches nothing here.
  if (FAsked)
    pa_operation_unref(FAsked);
  if (!FStream)
    return;
  // Both callbacks carry this, and disconnecting changes the stream's state, so they come off
  // first. Otherwise OnState could report our own disconnect as the server ending the stream.
  pa_stream_set_write_callback(FStream, nullptr, nullptr);
  pa_stream_set_state_callback(FStream, nullptr, nullptr);
  pa_stream_disconnect(FStream);
  pa_stream_unref(FStream);
}

bool PulseStream::Start(const std::string& mediaName, std::string& error) {
  PulseLock lock(FConnection.Loop());
  if (!Connect(lock, mediaName, error))
    return false;
  pa_stream* stream = FStream;
  // Settled means READY or no longer good (failed or terminated); CREATING keeps the wait going.
  // OnState signals on each state change, which makes WaitLocked look again.
  auto settled = [stream] {
    pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  };
  // On a timeout FStream stays set with its callbacks in place, so the server may still start it
  // later; the destructor takes it down.
  if (!FConnection.WaitLocked(lock, settled, PulseConnection::kAnswerTimeoutMs)) {
    error = "the sound server did not start the stream within " +
            std::to_string(PulseConnection::kAnswerTimeoutMs) + " ms";
    return false;
  }
  if (pa_stream_get_state(FStream) != PA_STREAM_READY) {
    error = "the sound server refused the stream: " + FConnection.LastError();
    return false;
  }
  return true;
}

// True means only that the request went out. A later refusal shows in Where() as Ended or Lost,
// and the reason for an immediate one is dropped.
bool PulseStream::StartNoWait(const std::string& mediaName) {
  PulseLock lock(FConnection.Loop());
  std::string error;
  return Connect(lock, mediaName, error);
}

bool PulseStream::Connect([[maybe_unused]] const PulseLock& held, const std::string& mediaName,
                          std::string& error) {
  assert(held.Loop() == FConnection.Loop());
  FGeneration = FConnection.Generation();
  if (pa_context_get_state(FConnection.Context()) != PA_CONTEXT_READY) {
    error = "the sound server is gone";
    return false;
  }
  const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(FRate),
                                    static_cast<std::uint8_t>(kFrameChannels)};
  pa_channel_map map;
  pa_channel_map_init_stereo(&map);
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_MEDIA_NAME, mediaName.c_str());
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
  FStream = pa_stream_new_with_proplist(FConnection.Context(), mediaName.c_str(), &sampleFormat,
                                        &map, props);
  pa_proplist_free(props);
  if (!FStream) {
    error = "the sound server refused the stream: " + FConnection.LastError();
    return false;
  }
  FMediaName = mediaName;
  pa_stream_set_state_callback(FStream, &PulseStream::OnState, this);
  pa_stream_set_write_callback(FStream, &PulseStream::OnWrite, this);

  const std::uint32_t unset = static_cast<std::uint32_t>(-1);
  const pa_buffer_attr attr{
      unset,
      static_cast<std::uint32_t>(pa_usec_to_bytes(
          static_cast<pa_usec_t>(kTargetLatencyMs) * PA_USEC_PER_MSEC, &sampleFormat)),
      unset,
      static_cast<std::uint32_t>(
          pa_usec_to_bytes(static_cast<pa_usec_t>(kRefillMs) * PA_USEC_PER_MSEC, &sampleFormat)),
      unset};
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
      (FCorked ? PA_STREAM_START_CORKED : 0));
  if (pa_stream_connect_playback(FStream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    error = "the sound server refused the stream: " + FConnection.LastError();
    pa_stream_set_write_callback(FStream, nullptr, nullptr);
    pa_stream_set_state_callback(FStream, nullptr, nullptr);
    pa_stream_unref(FStream);
    FStream = nullptr;
    return false;
  }
  return true;
}

PulseStream::Position PulseStream::Where() {
  PulseLock lock(FConnection.Loop());
  Position position{0, State::Lost};
  if (!FStream)
    return position;
  const pa_stream_state_t state = pa_stream_get_state(FStream);
  if (state == PA_STREAM_CREATING) {
    position.state = State::Starting;
    return position;
  }
  if (state != PA_STREAM_READY) {
    position.state = OnLiveConnection(FStream) ? State::Ended : State::Lost;
    return position;
  }
  position.state = State::Playing;
  position.stalled = AskQuietServer();
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(FStream, &latency, &negative) < 0)
    return position; // no report yet: nothing has been heard
  const auto frames =
      static_cast<std::int64_t>(latency * static_cast<pa_usec_t>(FRate) / PA_USEC_PER_SEC);
  // Negative latency: the server has played past what it was given (an
  // underrun), so the listener hears silence beyond the last frame handed.
  position.heard = negative ? FWritten + frames : FWritten - frames;
  return position;
}

bool PulseStream::AskQuietServer() {
  const auto now = std::chrono::steady_clock::now();
  // A corked stream asks for nothing, so its quiet says nothing of the
  // server; the check starts afresh when it plays again.
  if (FCorked) {
    FHeardFromAt = now;
    return false;
  }
  if (FAsked) {
    if (pa_operation_get_state(FAsked) == PA_OPERATION_RUNNING)
      return now - FAskedAt > std::chrono::milliseconds(kStalledMs);
    pa_operation_unref(FAsked);
    FAsked = nullptr;
    FHeardFromAt = now;
  }
  if (now - FHeardFromAt < std::chrono::milliseconds(kQuietMs))
    return false;
  // Every question costs both sides a round trip, so it is the cheapest one
  // the server has: its memory statistics, answered from its main thread
  // alone (a timing request waits on the thread that plays). What counts is
  // that an answer comes.
  FAsked = pa_context_stat(pa_stream_get_context(FStream), nullptr, nullptr);
  FAskedAt = now;
  ++FQuestions;
  return false;
}

unsigned PulseStream::QuestionsAsked() {
  PulseLock lock(FConnection.Loop());
  return FQuestions;
}

std::int64_t PulseStream::ServerPlayedFrames() {
  PulseLock lock(FConnection.Loop());
  pa_usec_t played = 0;
  if (!FStream || pa_stream_get_time(FStream, &played) < 0)
    return -1;
  return static_cast<std::int64_t>(played * static_cast<pa_usec_t>(FRate) / PA_USEC_PER_SEC);
}

void PulseStream::SetCorked(bool corked) {
  PulseLock lock(FConnection.Loop());
  FCorked = corked;
  // Quiet while corked is no sign of a frozen server: the quiet time starts
  // again now.
  FHeardFromAt = std::chrono::steady_clock::now();
  if (!FStream || pa_stream_get_state(FStream) != PA_STREAM_READY)
    return; // Connect starts it corked
  if (pa_operation* operation = pa_stream_cork(FStream, corked ? 1 : 0, nullptr, nullptr))
    pa_operation_unref(operation);
}

void PulseStream::OnWrite(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulseStream*>(self)->Write(bytes);
}

void PulseStream::OnState(pa_stream* stream, void* userdata) {
  auto* self = static_cast<PulseStream*>(userdata);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  // A lost connection is told once, by the connection itself.
  if (self->FRunning && !PA_STREAM_IS_GOOD(state) && OnLiveConnection(stream))
    SayFailure(self->FMediaName + ": the sound server ended the stream: " +
               pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
  self->FRunning = state == PA_STREAM_READY;
  self->FConnection.Signal();
}

void PulseStream::Write(std::size_t bytes) {
  FHeardFromAt = std::chrono::steady_clock::now();
  // The server's buffer may be smaller than the request, so it is filled in rounds. A remainder
  // shorter than one frame is left unwritten.
  while (bytes >= kFrameBytes) {
    void* data = nullptr;
    // In: the size wanted. Out: the size granted, which may be larger, hence the min below.
    std::size_t size = bytes;
    if (pa_stream_begin_write(FStream, &data, &size) < 0 || !data)
      return;
    const std::size_t frames = std::min(size, bytes) / kFrameBytes;
    if (frames == 0) {
      // A begun write must be written or cancelled, and looping on without a whole frame would
      // never end.
      pa_stream_cancel_write(FStream);
      return;
    }
    FFeed(static_cast<float*>(data), frames);
    if (pa_stream_write(FStream, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
      return;
    // Counted only once the stream has accepted the frames, because Where() subtracts the latency
    // from this count.
    FWritten += static_cast<std::int64_t>(frames);
    bytes -= frames * kFrameBytes;
  }
}
