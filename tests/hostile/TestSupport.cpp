// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch files, watchdog, standard-error capture and the private server.
#include "TestSupport.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pulse/simple.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef SUPPORT_DIR
#error "SUPPORT_DIR must name tests/support"
#endif

// Scaffolding for tests that drive an audio library against a real server: scratch files, a time
// limit, captured standard error, a server run through shell scripts, and a recorder on its
// monitor. The server's address travels through the environment variable PULSE_SERVER, which
// MonitorRecorder also relies on because it names no server itself, so a PrivateServer must exist
// before a recorder is made. Watchdog and MonitorRecorder each own a thread that their destructor
// signals under a mutex and then joins.
TempDir::TempDir() {
  char name[] = "/tmp/hostile.XXXXXX";
  if (!mkdtemp(name)) {
    std::perror("mkdtemp");
    std::abort();
  }
  FPath = name;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(FPath, ec);
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string what) {
  FThread = std::thread([this, limit, what = std::move(what)] {
    std::unique_lock lock(FMutex);
    // The predicate covers a destructor that sets FFinished before this thread starts to wait,
    // when the notification alone would be lost.
    if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
      const std::string msg = "\nwatchdog: " + what + " did not finish within " +
                              std::to_string(limit.count()) + " ms\n";
      (void)!write(2, msg.data(), msg.size());
      // Ends the process without running destructors, since the thread that hangs cannot be
      // unwound.
      std::_Exit(124);
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(FMutex);
    FFinished = true;
  }
  FDone.notify_one();
  FThread.join();
}

// Swaps descriptor 2 itself, so text is caught whether it comes through stdio or a bare write. The
// flush first sends earlier text to the old target.
StderrCapture::StderrCapture() {
  std::fflush(stderr);
  FFile = std::tmpfile();
  FSaved = dup(2);
  dup2(fileno(FFile), 2);
}

// Restores descriptor 2 before reading. FSaved at -1 marks the capture as taken, so a second call,
// such as the destructor's, returns an empty string.
std::string StderrCapture::Take() {
  if (FSaved < 0)
    return {};
  std::fflush(stderr);
  dup2(FSaved, 2);
  close(FSaved);
  FSaved = -1;
  // Descriptor 2 shared its file offset with FFile, so the offset stands at the end of the
  // captured text.
  std::rewind(FFile);
  std::ostringstream text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, FFile)) > 0)
    text.write(buf, static_cast<std::streamsize>(n));
  std::fclose(FFile);
  FFile = nullptr;
  return text.str();
}

StderrCapture::~StderrCapture() {
  Take();
}

namespace {

// Returns the script's exit code, 127 if bash could not be started, or -1 if a signal ended it.
// The sink arguments are set before the fork so that the child inherits them.
int RunScript(const std::string& script, const fs::path& dir, const char* sinkArgs) {
  if (sinkArgs)
    setenv("E2E_SINK_ARGS", sinkArgs, 1);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    const std::string path = std::string(SUPPORT_DIR) + "/" + script;
    execl("/bin/bash", "bash", path.c_str(), dir.c_str(), static_cast<char*>(nullptr));
    // Skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  unsetenv("E2E_SINK_ARGS");
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

PrivateServer::PrivateServer() {
  if (RunScript("pulse-start.sh", FDir.Path(), "norewinds=1 format=float32le") != 0)
    return;
  std::ifstream pidFile(FDir.Path() / "pulse.pid");
  pidFile >> FPid;
  const std::string server = "unix:" + (FDir.Path() / "pulse" / "native").string();
  setenv("PULSE_SERVER", server.c_str(), 1);
}

void PrivateServer::Signal(int sig) {
  // A pid of 0 or below would make kill address whole groups of processes.
  if (FPid > 0)
    kill(FPid, sig);
}

void PrivateServer::Kill() {
  if (FPid <= 0)
    return;
  kill(FPid, SIGKILL);
  // The daemon was started by a script that has exited, so it is not our
  // child; wait for /proc to show it gone (or a zombie).
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(FPid) + "/stat");
    std::string pid, comm, state;
    if (!(stat >> pid >> comm >> state) || state == "Z" || state == "X")
      break;
    usleep(10000);
  }
  // Keeps the destructor from running the stop script for a server already killed.
  FPid = -1;
}

PrivateServer::~PrivateServer() {
  if (FPid > 0) {
    // A server frozen with SIGSTOP cannot respond to the stop script until it is resumed.
    kill(FPid, SIGCONT);
    RunScript("pulse-stop.sh", FDir.Path(), nullptr);
  }
  unsetenv("PULSE_SERVER");
}

MonitorRecorder::MonitorRecorder() {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, 48000, 2};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = 48000 * 8 / 50; // 20 ms
  int error = 0;
  FConn = pa_simple_new(nullptr, "hostile-test", PA_STREAM_RECORD, "e2e.monitor", "monitor",
                        &format, nullptr, &attr, &error);
  FOk = FConn != nullptr;
  if (FOk)
    FThread = std::thread([this] { Run(); });
}

void MonitorRecorder::Run() {
  // 960 stereo frames, 1920 floats or 7680 bytes, matching the fragsize asked for.
  std::vector<float> block(48000 / 50 * 2);
  for (;;) {
    {
      std::lock_guard lock(FMutex);
      if (FStop)
        return;
    }
    int error = 0;
    // Read without the lock, so Peak and Seconds need not wait for sound.
    if (pa_simple_read(FConn, block.data(), block.size() * sizeof(float), &error) < 0)
      return;
    float peak = 0.0f;
    // std::max would drop a NaN here, as comparisons with it are false; as infinity it exceeds
    // every finite limit.
    for (float s : block)
      peak = std::max(peak, std::isnan(s) ? INFINITY : std::fabs(s));
    std::lock_guard lock(FMutex);
    FPeak = std::max(FPeak, peak);
    FFrames += block.size() / 2;
  }
}

float MonitorRecorder::Peak() const {
  std::lock_guard lock(FMutex);
  return FPeak;
}

double MonitorRecorder::Seconds() const {
  std::lock_guard lock(FMutex);
  return static_cast<double>(FFrames) / 48000.0;
}

MonitorRecorder::~MonitorRecorder() {
  if (!FConn)
    return;
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  // Run uses FConn until it returns, so the join must precede the free.
  FThread.join();
  pa_simple_free(FConn);
}
