// SPDX-License-Identifier: GPL-3.0-or-later
// The session bus address, where there is no bus to reach.
#include "SessionBus.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

// The address that names no bus: both libdbus and GDBus know no transport
// called "disabled" and fail the connection, without launching anything.
constexpr const char* kNoBus = "disabled:";

bool BusAtItsUsualPlace() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/')
    return false;
  struct stat info = {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

bool HaveSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address)
    return std::strcmp(address, kNoBus) != 0;
  return BusAtItsUsualPlace();
}

void StartNoSessionBus() {
  if (!HaveSessionBus())
    setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}
