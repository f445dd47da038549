// SPDX-License-Identifier: GPL-3.0-or-later
// A private sound server for one test, with the null sink "e2e" as its
// default sink (its monitor "e2e.monitor" records what is played). It is
// started and stopped by the support scripts beside this file
// (pulse-start.sh, pipewire-start.sh and their stop scripts), the one place
// that knows how. While it lives, PULSE_SERVER names it.
#pragma once

#include "Scratch.h"

#include <optional>
#include <string>
#include <sys/types.h>

enum class ServerKind {
  PulseAudio, // a pulseaudio daemon
  PipeWire,   // pipewire, wireplumber and pipewire-pulse on a private D-Bus
};

class SoundServer {
public:
  // Starts the server; throws std::runtime_error when it does not come up.
  // sinkArgs replace the null sink's default arguments (the start scripts'
  // E2E_SINK_ARGS); nullopt keeps them.
  explicit SoundServer(ServerKind kind = ServerKind::PulseAudio,
                       std::optional<std::string> sinkArgs = std::nullopt);
  // Thaws and stops it, unsets PULSE_SERVER and removes its folder.
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  ServerKind Kind() const { return FKind; }
  // The PULSE_SERVER value that reaches it: the same across restarts.
  const std::string& Address() const { return FAddress; }
  // Its state folder; free for a test's own files too.
  const ScratchDir& Dir() const { return FDir; }
  bool Running() const { return FPid > 0; }
  // The process clients talk to (pulseaudio or pipewire-pulse); -1 when not
  // running.
  pid_t Pid() const { return FPid; }

  // Sends sig to Pid(): SIGSTOP freezes the server, SIGCONT thaws it.
  void Signal(int sig);
  // SIGKILL to Pid(), returning once the process is gone: the server dies
  // under its clients.
  void Kill();
  // Stops everything the start script started, as the stop script does.
  void Stop();
  // Starts it again (after Kill or Stop) at the same address, and points
  // PULSE_SERVER at it again; throws when it does not come up.
  void Start();

  // Runs pactl against this server with args (e.g. "unload-module
  // module-null-sink") and returns its standard output.
  std::string Pactl(const std::string& args) const;

private:
  ServerKind FKind;
  std::optional<std::string> FSinkArgs;
  ScratchDir FDir;
  std::string FAddress;
  pid_t FPid = -1;
  int FWatchdogCleanup = -1; // while it runs: its stop, should a watchdog fire
};
