// SPDX-License-Identifier: GPL-3.0-or-later
// The server's life goes through the support scripts; this file only runs
// them, reads what they print and wrote, and signals the server.
#include "SoundServer.h"

#include "Command.h"
#include "Watchdog.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef SUPPORT_DIR
#error "SUPPORT_DIR must name tests/support"
#endif

namespace {

struct Scripts {
  const char* start;
  const char* stop;
};

Scripts ScriptsOf(ServerKind kind) {
  if (kind == ServerKind::PipeWire)
    return {"pipewire-start.sh", "pipewire-stop.sh"};
  return {"pulse-start.sh", "pulse-stop.sh"};
}

// Runs the support script with the state folder as its argument, and
// E2E_SINK_ARGS set to sinkArgs when there are any; what it says on standard
// error is passed on. Status -1 when it could not be started.
ProgramRun RunScript(const char* script, const std::string& dir,
                     const std::optional<std::string>& sinkArgs) {
  Program run{.Args = {"/bin/bash", std::string(SUPPORT_DIR) + "/" + script, dir},
              .Unset = {"E2E_SINK_ARGS"}};
  if (sinkArgs)
    run.Set.push_back("E2E_SINK_ARGS=" + *sinkArgs);
  try {
    ProgramRun result = RunProgram(run);
    std::fputs(result.Err.c_str(), stderr);
    return result;
  } catch (const std::exception&) {
    return {};
  }
}

// True while pid runs; a zombie counts as gone. The server is not our child
// (the script that started it has exited), so /proc is the only witness.
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, comm, state;
  return static_cast<bool>(stat >> id >> comm >> state) && state != "Z" && state != "X";
}

std::string CommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string first;
  std::getline(in, first, '\0');
  return first;
}

// The process the start script noted that serves the clients.
pid_t ServingPid(ServerKind kind, const std::filesystem::path& dir) {
  if (kind == ServerKind::PulseAudio) {
    pid_t pid = -1;
    std::ifstream(dir / "pulse.pid") >> pid;
    return pid;
  }
  std::ifstream pids(dir / "pipewire.pids");
  for (pid_t pid; pids >> pid;) {
    const std::string exe = CommandLine(pid);
    if (exe.size() >= 14 && exe.compare(exe.size() - 14, 14, "pipewire-pulse") == 0)
      return pid;
  }
  return -1;
}

} // namespace

SoundServer::SoundServer(ServerKind kind, std::optional<std::string> sinkArgs)
    : FKind(kind), FSinkArgs(std::move(sinkArgs)) {
  Start();
}

SoundServer::~SoundServer() {
  Stop();
  ::unsetenv("PULSE_SERVER");
}

void SoundServer::Start() {
  // Whatever is left of an earlier start (a killed server's companions, its
  // PID files) goes first.
  Stop();
  const ProgramRun started = RunScript(ScriptsOf(FKind).start, FDir.Path().string(), FSinkArgs);
  const std::string key = "PULSE_SERVER=";
  const std::size_t at = started.Out.rfind(key);
  FPid = ServingPid(FKind, FDir.Path());
  if (started.Status != 0 || at == std::string::npos || FPid <= 0) {
    Stop();
    throw std::runtime_error(std::string("the private sound server did not start (") +
                             ScriptsOf(FKind).start + " " + FDir.Path().string() + ")");
  }
  std::string address = started.Out.substr(at + key.size());
  while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
    address.pop_back();
  if (!FAddress.empty() && address != FAddress)
    throw std::runtime_error("the restarted server moved from " + FAddress + " to " + address);
  FAddress = address;
  ::setenv("PULSE_SERVER", FAddress.c_str(), 1);
  FWatchdogCleanup = RunIfAWatchdogFires(
      "kill -CONT " + std::to_string(FPid) + " 2>/dev/null; bash " +
      ShellQuoted(std::string(SUPPORT_DIR) + "/" + ScriptsOf(FKind).stop) + " " +
      ShellQuoted(FDir.Path().string()) + "; rm -rf " + ShellQuoted(FDir.Path().string()));
}

void SoundServer::Signal(int sig) {
  if (FPid > 0)
    ::kill(FPid, sig);
}

void SoundServer::Kill() {
  if (FPid <= 0)
    return;
  ::kill(FPid, SIGKILL);
  for (int i = 0; i < 300 && Alive(FPid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  FPid = -1;
}

void SoundServer::Stop() {
  // A frozen server must be thawed before it can stop.
  if (FPid > 0)
    ::kill(FPid, SIGCONT);
  RunScript(ScriptsOf(FKind).stop, FDir.Path().string(), std::nullopt);
  FPid = -1;
  if (FWatchdogCleanup >= 0)
    ForgetIfAWatchdogFires(FWatchdogCleanup);
  FWatchdogCleanup = -1;
}

std::string SoundServer::Pactl(const std::string& args) const {
  return RunCommand("PULSE_SERVER='" + FAddress + "' pactl " + args);
}
