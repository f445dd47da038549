// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child process, collects what it prints and reports how it ended. RunProgram builds the
// argument and environment arrays, spawns the child with its descriptors redirected, and lets
// ReadUntilClosed drain the pipes before waitpid fetches the status. RunCommand takes the same
// path with /bin/sh as the program, and ShellQuoted prepares single words for such a command line.
extern char** environ;

namespace {

// The environment program asks for, built from this process's.
std::vector<std::string> EnvironmentOf(const Program& program) {
  // The '=' must follow the name directly: for the name A, the entry A=1 matches but AB=1 does
  // not.
  const auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool keep = true;
    for (const std::string& name : program.Unset)
      keep = keep && !named(entry, name);
    for (const std::string& set : program.Set)
      keep = keep && !named(entry, set.substr(0, set.find('=')));
    if (keep)
      env.push_back(entry);
  }
  // Added unfiltered, so a variable named in both Unset and Set ends up set.
  env.insert(env.end(), program.Set.begin(), program.Set.end());
  return env;
}

// The pointers lead into strings, which must outlive them and stay unchanged; the null at the end
// is how exec finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the pipes into their strings until both are closed or the deadline
// passes; false when it passed.
bool ReadUntilClosed(int outFd, std::string& out, int errFd, std::string& err,
                     std::chrono::steady_clock::time_point deadline) {
  // Both pipes are polled together, since a child blocked on one full pipe would never close the
  // other. poll skips a negative descriptor, so an outFd of -1 (output sent to a file) counts as
  // closed from the start.
  pollfd fds[] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[] = {&out, &err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) {
      // A signal only restarts the loop, which works out the time left afresh.
      if (errno == EINTR)
        continue;
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char chunk[4096];
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0)
        into[i]->append(chunk, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR)
        fds[i].fd = -1;
    }
  }
  return true;
}

} // namespace

ProgramRun RunProgram(const Program& program) {
  if (program.Args.empty())
    throw std::invalid_argument("RunProgram: no program");
  std::vector<std::string> args = program.Args, env = EnvironmentOf(program);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  int out[2] = {-1, -1}, err[2];
  if ((program.StdoutFile.empty() && ::pipe2(out, O_CLOEXEC) != 0) || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("RunProgram: no pipe");

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  if (program.StdoutFile.empty())
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&files, 1, program.StdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, err[1], 2);
  // File actions run in the order added, so a relative StdoutFile is opened from this process's
  // folder, before the child changes to Dir.
  if (!program.Dir.empty())
    posix_spawn_file_actions_addchdir_np(&files, program.Dir.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which is what lets kill(-pid) below
  // reach its children as well.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  // The parent's write ends must go before reading, or the pipes would never report their end.
  for (const int fd : {out[1], err[1]})
    if (fd >= 0)
      ::close(fd);

  ProgramRun run;
  if (spawned == 0) {
    const auto deadline = std::chrono::steady_clock::now() + program.Timeout;
    if (!ReadUntilClosed(out[0], run.Out, err[0], run.Err, deadline)) {
      run.TimedOut = true;
      ::kill(-pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
      run.Status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      run.Signal = WTERMSIG(status);
  }
  for (const int fd : {out[0], err[0]})
    if (fd >= 0)
      ::close(fd);
  if (spawned != 0)
    throw std::runtime_error("cannot start " + program.Args[0]);
  return run;
}

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written as close, escaped quote, reopen: it's becomes 'it'\''s'. An empty word becomes '', still
// one word.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RunCommand(const std::string& command) {
  const ProgramRun run = RunProgram({.Args = {"/bin/sh", "-c", command}});
  std::fputs(run.Err.c_str(), stderr);
  return run.Out;
}
