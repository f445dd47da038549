// SPDX-License-Identifier: GPL-3.0-or-later
#include "Watchdog.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Where the process hangs: every thread's stack, written by gdb (when it is
// installed) to fd, before the process ends. Bounded, so a debugger that
// cannot attach does not become a hang of its own.
void DumpStacks(int fd) {
  // Lets a debugger that is not our parent attach where the kernel asks for that.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string pid = std::to_string(getpid());
  const char* argv[] = {"timeout",
                        "-s",
                        "KILL",
                        "30",
                        "gdb",
                        "-nx",
                        "-batch",
                        "-p",
                        pid.c_str(),
                        "-ex",
                        "thread apply all bt",
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  pid_t child = 0;
  if (posix_spawnp(&child, "timeout", &actions, nullptr, const_cast<char**>(argv), environ) == 0)
    waitpid(child, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

std::mutex gCleanupMutex;
std::map<int, std::string> gCleanups; // guarded by gCleanupMutex
int gNextCleanup = 0;

// Runs command in a shell, waiting for it.
void RunShell(const std::string& command, int fd) {
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) == 0)
    waitpid(child, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

} // namespace

int RunIfAWatchdogFires(std::string command) {
  std::lock_guard lock(gCleanupMutex);
  gCleanups[gNextCleanup] = std::move(command);
  return gNextCleanup++;
}

void ForgetIfAWatchdogFires(int id) {
  std::lock_guard lock(gCleanupMutex);
  gCleanups.erase(id);
}

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string what) : FStderr(dup(2)) {
  FThread = std::thread([this, limit, what = std::move(what)] {
    std::unique_lock lock(FMutex);
    if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
      const int fd = FStderr >= 0 ? FStderr : 2;
      const std::string msg = "\nwatchdog: " + what + " did not finish within " +
                              std::to_string(limit.count()) + " ms; the threads' stacks:\n";
      (void)!write(fd, msg.data(), msg.size());
      DumpStacks(fd);
      std::map<int, std::string> cleanups;
      {
        std::lock_guard cleanupLock(gCleanupMutex);
        cleanups = gCleanups;
      }
      for (const auto& [id, command] : cleanups)
        RunShell(command, fd);
      std::_Exit(124);
    }
  });
}

Watchdog::~Watchdog() {
  {
    // Set under the mutex, so the change cannot slip between the thread's check and its sleep.
    std::lock_guard lock(FMutex);
    FFinished = true;
  }
  FDone.notify_one();
  FThread.join();
  if (FStderr >= 0)
    close(FStderr);
}
