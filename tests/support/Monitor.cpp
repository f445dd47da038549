// SPDX-License-Identifier: GPL-3.0-or-later
#include "Monitor.h"

#include "Command.h"
#include "Wav.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>

#ifndef SUPPORT_DIR
#error "SUPPORT_DIR must name tests/support"
#endif

namespace {

// Records a PulseAudio monitor source into memory and answers questions about the sound. The
// constructor starts the loop thread and connects through Start; from then on OnRead passes each
// fragment to Append on that thread, while callers read the peak, length and silence under FMutex.
// Measure writes the samples to a WAV file and has a script analyse it. The loop lock guards the
// PulseAudio objects, FMutex the recorded data.
constexpr std::uint32_t kRate = 48000; // Hz, the null sink's
constexpr std::uint16_t kChannels = 2;
// A sample no louder than this is silence: the null sink renders silence as 0.
constexpr float kSilence = 1e-4f;

} // namespace

MonitorRecorder::MonitorRecorder() {
  FLoop = pa_threaded_mainloop_new();
  // Each early return leaves FOk false, and the destructor copes with whatever was created until
  // then.
  if (!FLoop)
    return;
  FContext = pa_context_new(pa_threaded_mainloop_get_api(FLoop), "spectrum-test");
  if (!FContext || pa_threaded_mainloop_start(FLoop) < 0)
    return;
  // The loop thread is running by now, so the context may be touched only under its lock.
  pa_threaded_mainloop_lock(FLoop);
  FOk = Start();
  pa_threaded_mainloop_unlock(FLoop);
}

bool MonitorRecorder::Start() {
  // Polled, with the lock let go between looks: up to 10 s, far beyond a
  // server's answer under load, so a server that never answers fails the
  // recording instead of hanging it.
  const auto waitFor = [this](auto settled) {
    for (int i = 0; i < 1000 && !settled(); ++i) {
      pa_threaded_mainloop_unlock(FLoop);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pa_threaded_mainloop_lock(FLoop);
    }
    return settled();
  };
  if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return false;
  // Settled means ready or failed, so that a refused connection ends the wait at once; the state
  // is therefore checked again afterwards.
  const auto contextSettled = [this] {
    const pa_context_state_t state = pa_context_get_state(FContext);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  };
  if (!waitFor(contextSettled) || pa_context_get_state(FContext) != PA_CONTEXT_READY)
    return false;
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
  FStream = pa_stream_new(FContext, "monitor", &format, nullptr);
  if (!FStream)
    return false;
  pa_stream_set_read_callback(FStream, &MonitorRecorder::OnRead, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // 48000 x 2 x 4 / 50 = 7680 bytes a fragment.
  attr.fragsize = static_cast<std::uint32_t>(kRate * kChannels * sizeof(float) / 50); // 20 ms
  if (pa_stream_connect_record(FStream, "e2e.monitor", &attr, PA_STREAM_ADJUST_LATENCY) < 0)
    return false;
  const auto streamSettled = [this] {
    const pa_stream_state_t state = pa_stream_get_state(FStream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  };
  return waitFor(streamSettled) && pa_stream_get_state(FStream) == PA_STREAM_READY;
}

// Called on the loop thread with the loop lock held, so it must not wait for anything that needs
// that lock.
void MonitorRecorder::OnRead(pa_stream* stream, std::size_t, void* userdata) {
  auto* self = static_cast<MonitorRecorder*>(userdata);
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
      return;
    // A hole (no data) is skipped, as a blocking reader skips it.
    if (data)
      self->Append(static_cast<const float*>(data), bytes / sizeof(float));
    // A hole has to be dropped too, or the next peek would return it again.
    pa_stream_drop(stream);
  }
}

void MonitorRecorder::Append(const float* samples, std::size_t count) {
  float peak = 0.0f;
  std::size_t soundEnd = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A NaN would lose every comparison and go unnoticed; as infinity it raises the peak and
    // counts as sound.
    const float level = std::isnan(samples[i]) ? INFINITY : std::fabs(samples[i]);
    peak = std::max(peak, level);
    if (level > kSilence)
      soundEnd = i + 1;
  }
  std::lock_guard lock(FMutex);
  FPeak = std::max(FPeak, peak);
  // Must come before the insert, while size() is still where this block begins: with 960 samples
  // held and the last loud one at index 99, the sound ends at 1060.
  if (soundEnd > 0)
    FSoundEnd = FSamples.size() + soundEnd;
  FSamples.insert(FSamples.end(), samples, samples + count);
}

bool MonitorRecorder::WaitForQuietAfterSound(double quietSeconds, int timeoutMs) const {
  // Whole frames first, then channels: 0.5 s is 24000 frames, or 48000 samples.
  const auto quiet = static_cast<std::size_t>(quietSeconds * kRate) * kChannels;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    {
      std::lock_guard lock(FMutex);
      // A recording without any sound never passes, however long it is. The deadline is looked at
      // after this, so a timeout of 0 still checks once.
      if (FSoundEnd > 0 && FSamples.size() >= FSoundEnd + quiet)
        return true;
    }
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void MonitorRecorder::Stop() {
  if (!FLoop)
    return;
  pa_threaded_mainloop_lock(FLoop);
  if (FStream) {
    // With the callback gone nothing more is appended, and the samples stay for measuring. The
    // null pointer makes a second Stop, such as the destructor's, do nothing to the stream.
    pa_stream_set_read_callback(FStream, nullptr, nullptr);
    pa_stream_disconnect(FStream);
    pa_stream_unref(FStream);
    FStream = nullptr;
  }
  pa_threaded_mainloop_unlock(FLoop);
}

float MonitorRecorder::Peak() const {
  std::lock_guard lock(FMutex);
  return FPeak;
}

double MonitorRecorder::Seconds() const {
  std::lock_guard lock(FMutex);
  return static_cast<double>(FSamples.size() / kChannels) / kRate;
}

MonitorRecorder::Tone MonitorRecorder::Measure(const std::string& wavPath) const {
  {
    // Held while the file is written, so Append waits and the samples cannot move; let go before
    // the script runs.
    std::lock_guard lock(FMutex);
    WriteBytes(wavPath, WavFile({.channels = kChannels, .rate = kRate}, Pcm16Samples(FSamples)));
  }
  Tone tone;
  tone.text = RunCommand(ShellQuoted(std::string(SUPPORT_DIR) + "/tone-check.py") + " " +
                         ShellQuoted(wavPath));
  // All four numbers must be read; otherwise ok stays false and text shows what the script printed
  // instead.
  tone.ok = std::sscanf(tone.text.c_str(), "seconds=%lf sound_seconds=%lf rms=%lf peak_hz=%lf",
                        &tone.seconds, &tone.soundSeconds, &tone.rms, &tone.hz) == 4;
  return tone;
}

MonitorRecorder::~MonitorRecorder() {
  if (!FLoop)
    return;
  Stop();
  pa_threaded_mainloop_lock(FLoop);
  if (FContext) {
    pa_context_disconnect(FContext);
    pa_context_unref(FContext);
    FContext = nullptr;
  }
  // Stopping waits for the loop thread to end, and that thread needs the lock to get there, so it
  // is released first.
  pa_threaded_mainloop_unlock(FLoop);
  pa_threaded_mainloop_stop(FLoop);
  pa_threaded_mainloop_free(FLoop);
}
