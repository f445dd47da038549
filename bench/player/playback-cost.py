#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What playing costs: the player against mpg123, side by side in one run, on
one private Xvfb and one private PulseAudio null sink, playing the same MP3.

Usage: playback-cost.py [--seconds S] [--build DIR]
  --seconds  length of the generated MP3 and of the player's run (default 600)
  --build    the build tree holding spectrum and tests/e2e/make-tone (default build)

Reports, for the player: start to file dialog, file chosen to first sound on
the sink's monitor, CPU time per second of playback (user + system, measured
from 1 s after the first sound to 2 s before the end), resident memory after
1 minute and at the end, peak resident memory; for mpg123 the same CPU figure.
The baseline is measured in the same run, so the ratio is what counts."""
import argparse, os, subprocess, sys, tempfile, threading, time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "..", "tests", "support")
TICK = os.sysconf("SC_CLK_TCK")


def support(script, *args, env=None):
    return subprocess.run([os.path.join(SUPPORT, script), *args], check=True, text=True,
                          capture_output=True, env=env).stdout.strip()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK   # utime + stime


def thread_cpu(pid):
    """CPU seconds so far per thread name."""
    by_name = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except FileNotFoundError:
            continue
        if tid == str(pid):
            name = "main"
        by_name[name] = by_name.get(name, 0) + (int(fields[11]) + int(fields[12])) / TICK
    return by_name


def memory_kib(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


class Monitor:
    """Records the null sink's monitor and notes when sound first arrives."""
    def __init__(self, env):
        self.env, self.first_sound, self.proc = env, None, None

    def start(self):
        self.first_sound = None
        self.proc = subprocess.Popen(
            ["parec", "-d", "e2e.monitor", "--format=s16le", "--rate=48000", "--channels=2",
             "--latency-msec=10"], stdout=subprocess.PIPE, env=self.env)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        import numpy as np
        while True:
            block = self.proc.stdout.read(1920)           # 10 ms
            if not block:
                return
            if self.first_sound is None:
                x = np.frombuffer(block[: len(block) // 2 * 2], dtype="<i2")
                if len(x) and np.abs(x).max() > 328:       # above 1 % of full scale
                    self.first_sound = time.monotonic()

    def wait_sound(self, limit):
        end = time.monotonic() + limit
        while self.first_sound is None:
            if time.monotonic() > end:
                raise RuntimeError("no sound on the sink within %.0f s" % limit)
            time.sleep(0.005)
        return self.first_sound

    def stop(self):
        self.proc.terminate(); self.proc.wait()


def cpu_over(pid, start, end, threads=None):
    """CPU seconds per second the process spends between two monotonic
    instants; with a dict for threads, also per thread name."""
    time.sleep(max(0.0, start - time.monotonic()))
    c0, t0, th0 = cpu_seconds(pid), time.monotonic(), thread_cpu(pid)
    time.sleep(max(0.0, end - time.monotonic()))
    c1, t1, th1 = cpu_seconds(pid), time.monotonic(), thread_cpu(pid)
    if threads is not None:
        threads.update({k: (v - th0.get(k, 0)) / (t1 - t0) for k, v in th1.items()})
    return (c1 - c0) / (t1 - t0)


def run_player(spectrum, mp3, seconds, env, monitor):
    monitor.start()
    t_start = time.monotonic()
    proc = subprocess.Popen([spectrum], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    dialog = support("wait-window.sh", "^Open$", "10", str(proc.pid), env=env)
    t_dialog = time.monotonic()
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog], env=env, check=True)
    subprocess.run(["xdotool", "type", "--delay", "2", mp3], env=env, check=True)
    subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
    t_chosen = time.monotonic()
    t_sound = monitor.wait_sound(10)
    window = support("wait-window.sh", "^Spectrum$", "10", str(proc.pid), env=env)

    result = {"start_to_dialog_ms": (t_dialog - t_start) * 1000,
              "chosen_to_sound_ms": (t_sound - t_chosen) * 1000}
    one_minute = min(60.0, seconds / 2)
    time.sleep(max(0.0, t_sound + one_minute - time.monotonic()))
    result["rss_at_1min_kib"] = memory_kib(proc.pid)["VmRSS"]
    result["early_sample_s"] = one_minute
    result["threads"] = {}
    result["cpu_per_s"] = cpu_over(proc.pid, t_sound + 1, t_sound + seconds - 2, result["threads"])
    mem = memory_kib(proc.pid)
    result["rss_at_end_kib"], result["peak_rss_kib"] = mem["VmRSS"], mem["VmHWM"]
    result["minutes_played"] = (time.monotonic() - t_sound) / 60
    support("wm-delete.py", window, env=env)
    status = proc.wait(timeout=5)
    monitor.stop()
    if status != 0:
        raise RuntimeError("player exited with %d: %s" % (status, proc.stderr.read()))
    return result


def run_mpg123(mp3, seconds, env, monitor):
    monitor.start()
    proc = subprocess.Popen(["mpg123", "-q", "-o", "pulse", mp3], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t_sound = monitor.wait_sound(10)
    cpu = cpu_over(proc.pid, t_sound + 1, t_sound + seconds - 2)
    peak = memory_kib(proc.pid)["VmHWM"]
    proc.wait(timeout=seconds + 10)
    monitor.stop()
    return {"cpu_per_s": cpu, "peak_rss_kib": peak}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--build", default="build")
    a = ap.parse_args()
    spectrum = os.path.abspath(os.path.join(a.build, "spectrum"))
    make_tone = os.path.abspath(os.path.join(a.build, "tests", "e2e", "make-tone"))

    st = tempfile.mkdtemp(prefix="bench.")
    env = dict(os.environ)
    for k in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_SCALE_FACTOR"):
        env.pop(k, None)
    try:
        mp3 = os.path.join(st, "music.mp3")
        # A tune at half scale that moves the meter every frame, the file's whole length.
        subprocess.run([make_tone, mp3, "music", str(a.seconds), "0.5"], check=True)
        env["DISPLAY"] = support("xvfb-start.sh", st)
        env.update([support("pulse-start.sh", st).split("=", 1)])
        env["QT_QPA_PLATFORM"] = "xcb"
        os.mkdir(os.path.join(st, "xdg"), 0o700)
        env["XDG_RUNTIME_DIR"] = os.path.join(st, "xdg")
        monitor = Monitor(env)

        base_seconds = min(a.seconds, 60.0)
        base = run_mpg123(mp3, a.seconds, env, monitor) if a.seconds <= 60 else None
        if base is None:   # mpg123 over the first minute only: a rate needs no more
            cut = os.path.join(st, "minute.mp3")
            subprocess.run([make_tone, cut, "music", str(base_seconds), "0.5"], check=True)
            base = run_mpg123(cut, base_seconds, env, monitor)
        player = run_player(spectrum, mp3, a.seconds, env, monitor)
    finally:
        for script in ("pulse-stop.sh", "xvfb-stop.sh"):
            subprocess.run([os.path.join(SUPPORT, script), st])
        subprocess.run(["rm", "-rf", st])

    print("mpg123:  cpu %.4f s per s of playback, peak RSS %.1f MB"
          % (base["cpu_per_s"], base["peak_rss_kib"] / 1024))
    print("player:  cpu %.4f s per s of playback (%.2fx mpg123), played %.1f min"
          % (player["cpu_per_s"], player["cpu_per_s"] / base["cpu_per_s"],
             player["minutes_played"]))
    print("player:  by thread: " + ", ".join(
        "%s %.4f" % kv for kv in sorted(player["threads"].items(), key=lambda kv: -kv[1])))
    print("player:  RSS %.1f MB after %.0f s, %.1f MB at the end, peak %.1f MB"
          % (player["rss_at_1min_kib"] / 1024, player["early_sample_s"],
             player["rss_at_end_kib"] / 1024, player["peak_rss_kib"] / 1024))
    print("player:  start to dialog %.0f ms, file chosen to first sound %.0f ms"
          % (player["start_to_dialog_ms"], player["chosen_to_sound_ms"]))


if __name__ == "__main__":
    sys.exit(main())
