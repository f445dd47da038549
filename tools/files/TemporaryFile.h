// SPDX-License-Identifier: GPL-3.0-or-later
// Outputs that are whole or absent. Each is written under a hidden temporary
// name beside its final path and renamed there when whole. Until then the
// temporary belongs to a TemporaryFile: it is removed when the object goes,
// and by the signal handlers below when the process is interrupted, so no
// cut output and no temporary is ever left behind.
//
//   TemporaryFile out;
//   const int fd = out.Create("song.csv", error); // or write to out.Path()
//   ... write, close fd ...
//   if (!out.Commit(error)) ...                    // song.csv appears whole
#pragma once

#include <string>

// From here on SIGHUP, SIGINT, SIGTERM and SIGPIPE remove every temporary
// that is not yet committed, then end the process as the signal would have
// (a shell reports 128 + the signal: 130 for SIGINT, 143 for SIGTERM). A
// signal ignored when the program started stays ignored. SIGXFSZ is ignored,
// so a write past the file-size limit fails (EFBIG) and is reported like a
// full disk instead of ending the process. Call once, before the first
// Create; the handlers may run on any thread.
void RemoveTemporariesOnSignals();

class TemporaryFile {
public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  // Removes the temporary unless it was committed.
  ~TemporaryFile();

  // Creates a fresh, empty temporary beside target (".NAME.PID.N.tmp"; a name
  // that exists, even a symlink, is never opened) and returns a descriptor
  // open for writing, which the caller owns and closes before Commit. A target
  // that is a symlink stays one: the file it leads to is replaced, or made
  // where the link dangles (as the shell's > does). A target
  // that is a device, a pipe or a socket (/dev/null, a FIFO) cannot be
  // replaced and is opened itself, written as it goes; Commit and Discard
  // leave it alone. -1, with error set to the system's reason, when it cannot
  // be made (a folder as target included). A second Create discards the first
  // temporary.
  int Create(const std::string& target, std::string& error);
  // The temporary's path, for a writer that opens files by name.
  const std::string& Path() const { return FPath; }
  // True when the target is a device, a pipe or a socket, written in place.
  bool Direct() const { return FDirect; }
  // Renames the temporary to the target. False, with error set, when that
  // fails; the temporary is removed then.
  bool Commit(std::string& error);
  // Removes the temporary now (an output given up).
  void Discard();

private:
  std::string FTarget, FPath;
  bool FDirect = false; // FPath is the target itself, written in place
  int FSlot = -1;       // where the signal handlers find the path; -1: nothing to remove
};
