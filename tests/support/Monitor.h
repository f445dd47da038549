// SPDX-License-Identifier: GPL-3.0-or-later
// Records the private server's null sink monitor "e2e.monitor" (stereo float
// at 48 kHz) on its own connection and thread, from construction until
// Stop(): the loudest sample, and the tone that tone-check.py measures in it.
//
// Threads: the connection's loop thread copies each fragment out and drops
// it at once, in the read callback, under FMutex; the caller's thread takes
// the loop lock only to start and stop. (libpulse-simple would keep a
// fragment from the server's shared memory acquired between reads; a server
// killed meanwhile then left its loop thread waiting for that fragment
// while holding the lock the reader needs to let it go: a deadlock.)
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <pulse/pulseaudio.h>

class MonitorRecorder {
public:
  MonitorRecorder(); // connects to the server PULSE_SERVER names
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  bool Ok() const { return FOk; }
  // Ends the recording; it also ends when the server goes away.
  void Stop();
  float Peak() const;     // largest |sample| so far; NaN counts as infinite
  double Seconds() const; // of audio recorded
  // Waits until the recording holds sound followed by at least quietSeconds
  // of silence (so all that was played before has arrived), for up to
  // timeoutMs; false if it has not come to that.
  bool WaitForQuietAfterSound(double quietSeconds, int timeoutMs) const;

  // What tone-check.py measures of the sound recorded so far.
  struct Tone {
    bool ok = false; // measured
    double seconds = 0, soundSeconds = 0, rms = 0, hz = 0;
    std::string text; // its line, for messages
  };
  // Writes the recording to wavPath (16-bit stereo at 48 kHz, left for a
  // look after a failure) and measures it there.
  Tone Measure(const std::string& wavPath) const;

private:
  // With the loop locked: connects and starts recording, within a bound.
  bool Start();
  static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
  void Append(const float* samples, std::size_t count);

  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr; // guarded by the loop lock, as is FStream
  pa_stream* FStream = nullptr;
  bool FOk = false;
  mutable std::mutex FMutex;
  float FPeak = 0.0f;
  std::vector<float> FSamples; // interleaved stereo
  std::size_t FSoundEnd = 0;   // samples up to the last one that was not silence
};
