// SPDX-License-Identifier: GPL-3.0-or-later
// The temporaries not yet committed sit in a fixed table of slots that the
// signal handler reads without locks or allocation: a slot's path is written
// before the slot is armed, and only armed slots are removed. Arming and
// disarming happen with the handled signals blocked in the calling thread, so
// a signal there never finds a slot half-way. A signal taken on another thread
// may remove a temporary a moment after it was renamed (the name is gone then)
// or, if a slot is re-used at that very instant, read a path as it changes.
#include "TemporaryFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSlots = 16; // outputs open at once; the renderer has a few

enum SlotState : int { kFree, kClaimed, kArmed };

struct Slot {
  std::atomic<int> State{kFree};
  char Path[PATH_MAX] = {};
};

Slot gSlots[kSlots];

constexpr int kHandled[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (Slot& slot : gSlots)
    if (slot.State.load() == kArmed)
      ::unlink(slot.Path);
  // The signal is blocked while its handler runs: raised again with the
  // default action, it ends the process as soon as the handler returns.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The handled signals held back in this thread for the life of the object.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kHandled)
      sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &FBefore);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t FBefore;
};

int ArmSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (gSlots[i].State.compare_exchange_strong(expected, kClaimed)) {
      std::memcpy(gSlots[i].Path, path.c_str(), path.size() + 1);
      gSlots[i].State.store(kArmed);
      return i;
    }
  }
  errno = EMFILE;
  return -1;
}

// .NAME.PID.N.tmp beside target, N counting the temporaries of this process.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path(target);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                counter.fetch_add(1));
  std::string name(1, '.');
  name.append(path.filename().string()).append(suffix);
  return (path.parent_path() / name).string();
}

// Replaces path by the name its chain of symlinks ends at, which need not
// exist; false when the chain is longer than the system's own limit.
bool FollowLinks(std::string& path) {
  constexpr int kMaxLinks = 40; // as Linux's path lookup
  for (int links = 0; links < kMaxLinks; ++links) {
    std::error_code failed;
    const std::filesystem::path at(path);
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, failed)))
      return true;
    const std::filesystem::path next = std::filesystem::read_symlink(at, failed);
    if (failed)
      return true; // left for the open to report
    path = (next.is_absolute() ? next : at.parent_path() / next).string();
  }
  return false;
}

} // namespace

void RemoveTemporariesOnSignals() {
  for (const int signal : kHandled) {
    struct sigaction before = {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    struct sigaction action = {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kHandled)
      sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

TemporaryFile::~TemporaryFile() {
  Discard();
}

int TemporaryFile::Create(const std::string& target, std::string& error) {
  Discard();
  FDirect = false;
  FTarget = target;
  struct stat st = {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = std::strerror(EISDIR);
    return -1;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a pipe or a socket (/dev/stdout too): nothing may be put in
    // its place.
    FDirect = true;
    FPath = FTarget;
    const int fd = ::open(FTarget.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      error = std::strerror(errno);
    return fd;
  }
  // As the shell's > does: a symlink stays one, and the file it leads to is
  // replaced, or made where the link dangles.
  if (!FollowLinks(FTarget)) {
    error = std::strerror(ELOOP);
    return -1;
  }
  // A name taken (left by an earlier process of the same id) is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const SignalsHeld held;
    FPath = TemporaryName(FTarget);
    FSlot = ArmSlot(FPath);
    if (FSlot < 0)
      break;
    const int fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
      return fd;
    const int saved = errno;
    gSlots[FSlot].State.store(kFree);
    FSlot = -1;
    errno = saved;
    if (errno != EEXIST)
      break;
  }
  error = std::strerror(errno);
  return -1;
}

bool TemporaryFile::Commit(std::string& error) {
  if (FDirect)
    return true;
  const SignalsHeld held;
  if (FSlot < 0) {
    error = std::strerror(ENOENT);
    return false;
  }
  if (::rename(FPath.c_str(), FTarget.c_str()) != 0) {
    error = std::strerror(errno);
    Discard();
    return false;
  }
  gSlots[FSlot].State.store(kFree);
  FSlot = -1;
  return true;
}

void TemporaryFile::Discard() {
  if (FSlot < 0)
    return;
  const SignalsHeld held;
  ::unlink(FPath.c_str());
  gSlots[FSlot].State.store(kFree);
  FSlot = -1;
}
