// SPDX-License-Identifier: GPL-3.0-or-later
// Records the private server's null sink monitor "e2e.monitor" (stereo float
// at 48 kHz) on its own connection and thread, keeping the loudest sample.
#pragma once

#include <cstddef>
#include <mutex>
#include <thread>

class MonitorRecorder {
public:
  MonitorRecorder(); // connects to the server PULSE_SERVER names
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  bool Ok() const { return FOk; }
  float Peak() const;     // largest |sample| so far; NaN counts as infinite
  double Seconds() const; // of audio recorded

private:
  void Run();
  struct pa_simple* FConn = nullptr;
  bool FOk = false;
  mutable std::mutex FMutex;
  float FPeak = 0.0f;
  std::size_t FFrames = 0;
  bool FStop = false;
  std::thread FThread;
};
