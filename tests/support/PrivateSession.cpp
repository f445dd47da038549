// SPDX-License-Identifier: GPL-3.0-or-later
// Every test binary that links the test support runs in a session of its
// own, whatever desktop it was started from: its home and per-user folders
// are a fresh folder under /tmp, removed as the binary ends, and the
// desktop's display, compositor, session bus and sound server are out of
// its reach (each binary compiles this file in). So libpulse's cookie,
// fontconfig's cache and Qt's settings land in that folder, and a test
// reaches only the servers it starts itself.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

class PrivateSession {
public:
  PrivateSession() {
    char name[] = "/tmp/test-session.XXXXXX";
    if (!mkdtemp(name))
      return;
    FDir = name;
    const std::filesystem::path home = FDir / "home", runtime = FDir / "runtime";
    std::error_code error;
    std::filesystem::create_directories(home / ".config", error);
    mkdir(runtime.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK",
                                 "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "PULSE_COOKIE"})
      unsetenv(variable);
  }
  ~PrivateSession() {
    std::error_code error;
    if (!FDir.empty())
      std::filesystem::remove_all(FDir, error);
  }
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

private:
  std::filesystem::path FDir;
};

const PrivateSession kSession;

} // namespace
