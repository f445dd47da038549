// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user folders of the libraries, kept off the disk when HOME is unusable.
#include "HomeFolder.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A character device on every Linux system: "/dev/null/..." is never a
// folder, so every attempt to create something under it fails at once.
constexpr const char* kNowhere = "/dev/null";

constexpr const char* kUserFolders[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                        "XDG_STATE_HOME"};

} // namespace

bool HomeIsUsable() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/')
    return false;
  struct stat st = {};
  // access() also answers "no" on a read-only file system, where root could
  // otherwise write anything.
  return stat(home, &st) == 0 && S_ISDIR(st.st_mode) && access(home, W_OK | X_OK) == 0;
}

void KeepFilesOffDiskWithoutHome() {
  if (HomeIsUsable())
    return;
  for (const char* folder : kUserFolders)
    setenv(folder, kNowhere, 0);
  // libpulse's log level cannot drop that line (it is an error to libpulse);
  // its only other way is this one. The player says in its own words what
  // fails.
  setenv("PULSE_LOG_SYSLOG", "1", 0);
}
