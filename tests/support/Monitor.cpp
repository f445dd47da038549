// SPDX-License-Identifier: GPL-3.0-or-later
#include "Monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <pulse/simple.h>
#include <vector>

MonitorRecorder::MonitorRecorder() {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, 48000, 2};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = 48000 * 8 / 50; // 20 ms
  int error = 0;
  FConn = pa_simple_new(nullptr, "spectrum-test", PA_STREAM_RECORD, "e2e.monitor", "monitor",
                        &format, nullptr, &attr, &error);
  FOk = FConn != nullptr;
  if (FOk)
    FThread = std::thread([this] { Run(); });
}

void MonitorRecorder::Run() {
  std::vector<float> block(48000 / 50 * 2);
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
    FFrames += block.size() / 2;
  }
}

float MonitorRecorder::Peak() const {
  std::lock_guard lock(FMutex);
  return FPeak;
}

double MonitorRecorder::Seconds() const {
  std::lock_guard lock(FMutex);
  return static_cast<double>(FFrames) / 48000.0;
}

MonitorRecorder::~MonitorRecorder() {
  if (!FConn)
    return;
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  FThread.join();
  pa_simple_free(FConn);
}
