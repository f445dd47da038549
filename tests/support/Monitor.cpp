// SPDX-License-Identifier: GPL-3.0-or-later
#include "Monitor.h"

#include "Command.h"
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <pulse/simple.h>

#ifndef SUPPORT_DIR
#error "SUPPORT_DIR must name tests/support"
#endif

namespace {

// Records in 20 ms blocks on a thread that the constructor starts once the connection stands. Run
// waits in a read without holding FMutex, then takes it to add the block to the peak and the
// samples, which the const methods read under the same lock. Stop raises a flag that Run looks at
// between reads.
constexpr std::uint32_t kRate = 48000; // Hz, the null sink's
constexpr std::uint16_t kChannels = 2;

} // namespace

MonitorRecorder::MonitorRecorder() {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // In bytes: 48000 x 2 x 4 / 50 = 7680, the size of the block Run reads.
  attr.fragsize = static_cast<std::uint32_t>(kRate * kChannels * sizeof(float) / 50); // 20 ms
  int error = 0;
  FConn = pa_simple_new(nullptr, "spectrum-test", PA_STREAM_RECORD, "e2e.monitor", "monitor",
                        &format, nullptr, &attr, &error);
  FOk = FConn != nullptr;
  if (FOk)
    FThread = std::thread([this] { Run(); });
}

void MonitorRecorder::Run() {
  std::vector<float> block(kRate / 50 * kChannels);
  for (;;) {
    {
      std::lock_guard lock(FMutex);
      if (FStop)
        return;
    }
    int error = 0;
    if (pa_simple_read(FConn, block.data(), block.size() * sizeof(float), &error) < 0)
      return;
    float peak = 0.0f;
    for (float s : block)
      peak = std::max(peak, std::isnan(s) ? INFINITY : std::fabs(s));
    std::lock_guard lock(FMutex);
    FPeak = std::max(FPeak, peak);
    FSamples.insert(FSamples.end(), block.begin(), block.end());
  }
}

void MonitorRecorder::Stop() {
  // Covers a connection that failed and a second call, such as the destructor's after an explicit
  // Stop.
  if (!FThread.joinable())
    return;
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  // Joined with the lock released, since Run needs it to see the flag.
  FThread.join();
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
    std::lock_guard lock(FMutex);
    WriteBytes(wavPath, WavFile({.channels = kChannels, .rate = kRate}, Pcm16Samples(FSamples)));
  }
  Tone tone;
  tone.text = RunCommand(std::string(SUPPORT_DIR) + "/tone-check.py '" + wavPath + "'");
  // The line counts as measured only when all four numbers are read.
  tone.ok = std::sscanf(tone.text.c_str(), "seconds=%lf sound_seconds=%lf rms=%lf peak_hz=%lf",
                        &tone.seconds, &tone.soundSeconds, &tone.rms, &tone.hz) == 4;
  return tone;
}

MonitorRecorder::~MonitorRecorder() {
  // The thread reads from the connection, so it must end before that is freed.
  Stop();
  if (FConn)
    pa_simple_free(FConn);
}
