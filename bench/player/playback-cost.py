#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What playing costs: the player beside mpg123 and cava, on one private Xvfb
and one private PulseAudio null sink, playing the same MP3.

Usage: playback-cost.py [--runs N] [--window S] [--long S] [--build DIR]
  --runs    runs of each program, alternating (default 3)
  --starts  start-ups of each program timed, alternating (default 11)
  --window  seconds of steady playback measured in each run (default 20)
  --long    also play the player once for S seconds and report its memory
            over that time (e.g. 600); off by default
  --build   the build tree holding spectrum (default build)
  --variant NAME:VAR=VALUE[,VAR=VALUE...]
            also run the player with these environment settings, as a program
            of its own called NAME (repeatable): one lever against the player
            as it is, in the same run; the setting program=PATH runs another
            build of the player instead

The test file is a 192 kbit/s MP3 (lame) of music-like sound: chords, a beat,
hi-hats and noise, so every band of the meter moves. Each run starts a program
on it (the player: the file named on its command line), finds the first
sound on the sink's monitor and stops recording, then measures the program's
CPU time (the scheduler's own per-thread run time) and its wake-ups (context
switches) over the same window of steady playback, from 3 s after the first
sound; nothing records during the window. cava (16 bars, 25 fps, raw output)
reads the monitor while pacat plays the file; it is left out when it is not
installed. tick-floor (tick-floor.cpp, built here) is a Qt 6 window of the
player's size that wakes every 40 ms and repaints one pixel (with the
toolkit setting the player makes for itself, QT_XCB_NO_MITSHM=1): what
ticking at 25 Hz costs through the toolkit before any audio or meter,
measured over the same window from 3 s after it started. Medians over the
runs and the ratios are printed, as are the sound server's and the X server's
costs over the same windows.

Start-up: start to the file dialog mapped (the X server's MapNotify), the
player beside a Qt 6 program that only shows a QFileDialog (dialog-floor.cpp,
built here), alternating, 11 runs each (one start-up differs from the next
by several milliseconds, so a handful of them is not enough). Memory: peak
RSS in each run, and with --long the RSS over a long run. The player's
window, tick-floor's and each dialog are closed as their close button does."""
import argparse, math, os, select, shutil, statistics, subprocess, sys, tempfile, threading
import time, wave

import numpy as np
from Xlib import X, display

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "..", "tests", "support")
RATE = 44100
LEAD = 3.0                   # seconds from the first sound to the window


def support(script, *args, env=None):
    return subprocess.run([os.path.join(SUPPORT, script), *args], check=True, text=True,
                          capture_output=True, env=env).stdout.strip()


# --- the test file -----------------------------------------------------------

def make_music(path_wav, seconds):
    """Chords that change every half second over the meter's range, a kick and a
    snare, hi-hats every eighth, and a little noise; 44.1 kHz stereo, 16 bits."""
    rng = np.random.default_rng(11)
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    out = np.zeros(n)
    roots = [55.0, 73.4, 98.0, 130.8, 65.4, 87.3, 110.0, 82.4]
    for k in range(int(math.ceil(seconds * 2))):
        a, b = int(k * RATE / 2), min(n, int((k + 1) * RATE / 2))
        if a >= n:
            break
        seg = t[a:b] - t[a]
        root = roots[k % len(roots)]
        for h, gain in ((1, 0.5), (1.5, 0.3), (2.52, 0.25), (4, 0.2), (8.1, 0.12),
                        (16.3, 0.08), (33, 0.05), (67, 0.03)):
            out[a:b] += gain * np.sin(2 * np.pi * root * h * seg) * np.exp(-seg * 2.5)
    beat = RATE // 2
    for a in range(0, n, beat):                      # kick on every beat
        seg = t[a:min(n, a + beat)] - t[a]
        out[a:a + len(seg)] += 0.9 * np.sin(2 * np.pi * (50 + 60 * np.exp(-seg * 30)) * seg) \
            * np.exp(-seg * 9)
    for a in range(beat // 2, n, beat * 2):          # snare: noise on the off-beat
        seg = t[a:min(n, a + beat)] - t[a]
        out[a:a + len(seg)] += 0.4 * rng.standard_normal(len(seg)) * np.exp(-seg * 18)
    hat = RATE // 8
    for a in range(0, n, hat):                       # hi-hats: high noise
        m = min(n, a + hat) - a
        noise = rng.standard_normal(m + 1)
        out[a:a + m] += 0.15 * np.diff(noise) * np.exp(-np.arange(m) / RATE * 60)
    out += 0.01 * rng.standard_normal(n)
    out *= 0.5 / np.abs(out).max()
    pcm = (np.repeat(out[:, None], 2, axis=1) * 32767).astype("<i2")
    with wave.open(path_wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


# --- what a process costs ----------------------------------------------------

def task_stats(pid):
    """Per thread: (name, run time in ms, voluntary + involuntary switches)."""
    stats = []
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return stats
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = "main" if tid == str(pid) else f.read().strip()
            values = {}
            with open("/proc/%d/task/%s/sched" % (pid, tid)) as f:
                for line in f:
                    key, _, value = line.partition(":")
                    values[key.strip()] = value.strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
        stats.append((tid, name, float(values["se.sum_exec_runtime"]),
                      int(values["nr_voluntary_switches"]) + int(values["nr_involuntary_switches"])))
    return stats


class Window:
    """CPU and wake-ups of some processes between two instants."""
    def __init__(self, pids):
        self.pids = pids

    def run(self, start, seconds):
        time.sleep(max(0.0, start - time.monotonic()))
        before = {p: task_stats(p) for p in self.pids}
        t0 = time.monotonic()
        time.sleep(seconds)
        after = {p: task_stats(p) for p in self.pids}
        span = time.monotonic() - t0
        result = {}
        for p in self.pids:
            old = {tid: (cpu, sw) for tid, _, cpu, sw in before[p]}
            cpu = wake = 0.0
            threads = {}
            for tid, name, c, sw in after[p]:
                c0, s0 = old.get(tid, (0.0, 0))   # a thread born in the window counts whole
                cpu += c - c0
                wake += sw - s0
                t = threads.setdefault(name, [0.0, 0.0])
                t[0] += (c - c0) / span
                t[1] += (sw - s0) / span
            result[p] = {"cpu": cpu / span, "wake": wake / span, "threads": threads}
        return result


def memory_mb(pid, key):
    """A memory figure of /proc/PID/status (VmRSS, VmHWM: the peak) in MB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024
    return float("nan")


def peak_rss_mb(pid):
    return memory_mb(pid, "VmHWM")


# --- the first sound ---------------------------------------------------------

class FirstSound:
    """Records the sink's monitor until sound arrives, then stops recording."""
    def __init__(self, env):
        self.env = env

    def start(self):
        self.when = None
        self.proc = subprocess.Popen(
            ["parec", "-d", "e2e.monitor", "--format=s16le", "--rate=48000", "--channels=2",
             "--latency-msec=10"], stdout=subprocess.PIPE, env=self.env)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        time.sleep(0.3)                               # the recorder is connected

    def _read(self):
        while True:
            block = self.proc.stdout.read(1920)       # 10 ms
            arrived = time.monotonic()
            if not block:
                return
            x = np.frombuffer(block[: len(block) // 4 * 4], dtype="<i2")
            loud = np.nonzero(np.abs(x) > 328)[0]      # above 1 % of full scale
            if len(loud):
                # The time of the first loud frame: the block's arrival less the
                # frames that followed it in the block.
                self.when = arrived - (len(x) - loud[0]) / 2 / 48000
                return

    def wait(self, limit=10):
        self.thread.join(limit)
        self.proc.terminate()
        self.proc.wait()
        if self.when is None:
            raise RuntimeError("no sound on the sink within %.0f s" % limit)
        return self.when


# --- the X server: windows mapped, windows closed -----------------------------

class Screen:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()

    def drain(self):
        while self.d.pending_events():
            self.d.next_event()

    def wait_mapped(self, title, limit=10):
        """The monotonic time a top-level window captioned title was mapped."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            while self.d.pending_events():
                ev = self.d.next_event()
                if ev.type == X.MapNotify:
                    when = time.monotonic()
                    try:
                        name = ev.window.get_wm_name()
                    except Exception:
                        continue
                    if name == title:
                        return when, ev.window.id
            select.select([self.d.fileno()], [], [], 0.05)
        raise RuntimeError("no window %r within %.0f s" % (title, limit))


def close(window, proc, env):
    """Closes a window as its close button does; the program must then end with status 0."""
    support("wm-delete.py", str(window), env=env)
    status = proc.wait(timeout=5)
    if status != 0:
        said = proc.stderr.read() if proc.stderr else ""
        raise RuntimeError("exited with %d after close: %s" % (status, said))


# --- the programs ------------------------------------------------------------

def run_player(spectrum, mp3, env, screen, sound, window, servers, seconds):
    sound.start()
    screen.drain()
    t_start = time.monotonic()
    proc = subprocess.Popen([spectrum, "--", mp3], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    t_window, win = screen.wait_mapped("Spectrum")
    t_sound = sound.wait()
    cost = Window([proc.pid, *servers]).run(t_sound + LEAD, seconds)
    result = {"cost": cost[proc.pid], "servers": {p: cost[p] for p in servers},
              "start_to_window_ms": (t_window - t_start) * 1000,
              "start_to_sound_ms": (t_sound - t_start) * 1000,
              "peak_rss_mb": peak_rss_mb(proc.pid)}
    close(win, proc, env)
    return result


def run_mpg123(mp3, env, sound, window, servers, seconds):
    sound.start()
    proc = subprocess.Popen(["mpg123", "-q", "-o", "pulse", mp3], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t_sound = sound.wait()
    cost = Window([proc.pid, *servers]).run(t_sound + LEAD, seconds)
    result = {"cost": cost[proc.pid], "servers": {p: cost[p] for p in servers},
              "peak_rss_mb": peak_rss_mb(proc.pid)}
    proc.terminate()
    proc.wait()
    return result


def run_ticker(ticker, env, screen, servers, seconds):
    # With the toolkit setting the player makes for itself (plain image puts
    # on X11), so the two differ only in what they do.
    screen.drain()
    proc = subprocess.Popen([ticker], env={**env, "QT_XCB_NO_MITSHM": "1"},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, win = screen.wait_mapped("tick-floor")
    cost = Window([proc.pid, *servers]).run(time.monotonic() + LEAD, seconds)
    result = {"cost": cost[proc.pid], "servers": {p: cost[p] for p in servers},
              "peak_rss_mb": peak_rss_mb(proc.pid)}
    close(win, proc, env)
    return result


def run_cava(wav, env, sound, window, servers, seconds, st):
    config = os.path.join(st, "cava.conf")
    with open(config, "w") as f:
        f.write("[general]\nbars = 16\nframerate = 25\n"
                "[input]\nmethod = pulse\nsource = e2e.monitor\n"
                "[output]\nmethod = raw\nraw_target = /dev/null\ndata_format = binary\n")
    sound.start()
    player = subprocess.Popen(["pacat", "--file-format=wav", wav], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t_sound = sound.wait()
    proc = subprocess.Popen(["cava", "-p", config], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cost = Window([proc.pid, *servers]).run(t_sound + LEAD, seconds)
    result = {"cost": cost[proc.pid], "servers": {p: cost[p] for p in servers},
              "peak_rss_mb": peak_rss_mb(proc.pid)}
    for p in (proc, player):
        p.terminate()
        p.wait()
    return result


def startup(spectrum, floor, env, screen, runs):
    times = {"player": [], "floor": []}
    for i in range(runs * 2):
        which = ("player", "floor")[(i + i // 2) % 2]    # player, floor, floor, player, ...
        screen.drain()
        t0 = time.monotonic()
        proc = subprocess.Popen([spectrum if which == "player" else floor], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t, dialog = screen.wait_mapped("Open")
        times[which].append((t - t0) * 1000)
        close(dialog, proc, env)
        time.sleep(0.2)
    return times


def long_run(spectrum, mp3, env, screen, sound, seconds):
    sound.start()
    screen.drain()
    proc = subprocess.Popen([spectrum, "--", mp3], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, win = screen.wait_mapped("Spectrum")
    t_sound = sound.wait()
    samples = []
    while time.monotonic() < t_sound + seconds:
        time.sleep(min(30.0, max(0.0, t_sound + seconds - time.monotonic())))
        samples.append((time.monotonic() - t_sound, memory_mb(proc.pid, "VmRSS")))
    peak = peak_rss_mb(proc.pid)
    close(win, proc, env)
    return samples, peak


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--window", type=float, default=20.0)
    ap.add_argument("--starts", type=int, default=11)
    ap.add_argument("--long", type=float, default=0.0)
    ap.add_argument("--build", default="build")
    ap.add_argument("--variant", action="append", default=[])
    a = ap.parse_args()
    variants = {}
    for v in a.variant:
        name, _, settings = v.partition(":")
        variants[name] = dict(kv.split("=", 1) for kv in settings.split(",") if kv)
    spectrum = os.path.abspath(os.path.join(a.build, "spectrum"))
    for tool in ("lame", "mpg123", "pacat", "parec", "Xvfb", "pulseaudio"):
        if not shutil.which(tool):
            sys.exit("playback-cost.py needs %s (apt-get install %s)" % (tool, tool.lower()))
    have_cava = shutil.which("cava") is not None

    st = tempfile.mkdtemp(prefix="bench.")
    env = dict(os.environ)
    for k in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_SCALE_FACTOR",
              "WAYLAND_DISPLAY"):
        env.pop(k, None)
    try:
        length = LEAD + a.window + 4
        wav, mp3 = os.path.join(st, "music.wav"), os.path.join(st, "music.mp3")
        make_music(wav, max(length, a.long + 5))
        subprocess.run(["lame", "--quiet", "-b", "192", "--cbr", wav, mp3], check=True)
        floor = os.path.join(st, "dialog-floor")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], check=True,
                               capture_output=True, text=True).stdout.split()
        subprocess.run(["c++", "-std=c++20", "-O2", "-fPIC", "-o", floor,
                        os.path.join(HERE, "dialog-floor.cpp"), *flags], check=True)
        ticker = os.path.join(st, "tick-floor")
        subprocess.run(["c++", "-std=c++20", "-O2", "-fPIC", "-o", ticker,
                        os.path.join(HERE, "tick-floor.cpp"), *flags], check=True)

        env["DISPLAY"] = support("xvfb-start.sh", st)
        os.environ["DISPLAY"] = env["DISPLAY"]
        env.update([support("pulse-start.sh", st).split("=", 1)])
        env["QT_QPA_PLATFORM"] = "xcb"
        os.mkdir(os.path.join(st, "xdg"), 0o700)
        env["XDG_RUNTIME_DIR"] = os.path.join(st, "xdg")
        with open(os.path.join(st, "pulse.pid")) as f:
            pulse = int(f.read())
        with open(os.path.join(st, "xvfb.pid")) as f:
            xvfb = int(f.read())
        servers = [pulse, xvfb]
        screen, sound = Screen(), FirstSound(env)

        programs = ["player", *variants, "mpg123"] + (["cava"] if have_cava else [])
        programs.append("tick-floor")
        runs = {p: [] for p in programs}
        for r in range(a.runs):
            order = programs[r % len(programs):] + programs[:r % len(programs)]
            for p in order:
                if p == "player" or p in variants:
                    settings = dict(variants.get(p, {}))
                    program = os.path.abspath(settings.pop("program", spectrum))
                    res = run_player(program, mp3, {**env, **settings}, screen, sound, a.window,
                                     servers, a.window)
                elif p == "mpg123":
                    res = run_mpg123(mp3, env, sound, a.window, servers, a.window)
                elif p == "tick-floor":
                    res = run_ticker(ticker, env, screen, servers, a.window)
                else:
                    res = run_cava(wav, env, sound, a.window, servers, a.window, st)
                runs[p].append(res)
                print("run %d %-7s cpu %6.2f ms/s  wake-ups %6.1f/s  pulse %5.2f ms/s  Xvfb %5.2f ms/s"
                      "  peak RSS %5.1f MB%s" % (
                          r + 1, p, res["cost"]["cpu"], res["cost"]["wake"],
                          res["servers"][pulse]["cpu"], res["servers"][xvfb]["cpu"],
                          res["peak_rss_mb"],
                          "  window %.0f ms, first sound %.0f ms after start" % (
                              res["start_to_window_ms"], res["start_to_sound_ms"])
                          if "start_to_sound_ms" in res else ""), flush=True)
        ups = startup(spectrum, floor, env, screen, a.starts)
        samples = long_run(spectrum, mp3, env, screen, sound, a.long) if a.long > 0 else None
    finally:
        for script in ("pulse-stop.sh", "xvfb-stop.sh"):
            subprocess.run([os.path.join(SUPPORT, script), st])
        shutil.rmtree(st, ignore_errors=True)

    def med(p, key):
        return median([r["cost"][key] for r in runs[p]])

    print()
    print("medians over %d runs, %.0f s windows:" % (a.runs, a.window))
    for p in programs:
        print("  %-7s cpu %6.2f ms per s of playback  wake-ups %6.1f/s  peak RSS %5.1f MB"
              "  (+ pulse %.2f, Xvfb %.2f ms/s)" % (
                  p, med(p, "cpu"), med(p, "wake"), median([r["peak_rss_mb"] for r in runs[p]]),
                  median([r["servers"][servers[0]]["cpu"] for r in runs[p]]),
                  median([r["servers"][servers[1]]["cpu"] for r in runs[p]])))
    for p in ["player", *variants]:
        for base in programs[len(variants) + 1:]:
            ratios = [r["cost"]["cpu"] / b["cost"]["cpu"] for r, b in zip(runs[p], runs[base])]
            print("  %s / %s %.2fx (runs: %s)" % (
                p, base, med(p, "cpu") / med(base, "cpu"), ", ".join("%.2f" % x for x in ratios)))
    if have_cava:
        ratios = [t["cost"]["cpu"] / c["cost"]["cpu"]
                  for t, c in zip(runs["tick-floor"], runs["cava"])]
        print("  tick-floor / cava %.2fx (runs: %s)" % (
            med("tick-floor", "cpu") / med("cava", "cpu"), ", ".join("%.2f" % x for x in ratios)))
    for p in variants:
        ratios = [r["cost"]["cpu"] / b["cost"]["cpu"] for r, b in zip(runs[p], runs["player"])]
        print("  %s / player %.2fx (runs: %s)" % (
            p, med(p, "cpu") / med("player", "cpu"), ", ".join("%.2f" % x for x in ratios)))
    threads = {}
    for r in runs["player"]:
        for name, (cpu, wake) in r["cost"]["threads"].items():
            threads.setdefault(name, ([], []))
            threads[name][0].append(cpu)
            threads[name][1].append(wake)
    print("  player by thread (ms/s, wake-ups/s): " + ", ".join(
        "%s %.2f, %.0f" % (n, median(c), median(w))
        for n, (c, w) in sorted(threads.items(), key=lambda kv: -median(kv[1][0]))))
    print("  player start to window: %s ms; to first sound: %s ms" % (
        ", ".join("%.0f" % r["start_to_window_ms"] for r in runs["player"]),
        ", ".join("%.0f" % r["start_to_sound_ms"] for r in runs["player"])))
    print("start to dialog mapped (ms): player %s; dialog-floor %s" % (
        ", ".join("%.0f" % x for x in ups["player"]), ", ".join("%.0f" % x for x in ups["floor"])))
    print("  medians: player %.1f, dialog-floor %.1f; ratio %.2fx" % (
        median(ups["player"]), median(ups["floor"]), median(ups["player"]) / median(ups["floor"])))
    if samples:
        rss, peak = samples
        print("long run: RSS %s MB; peak %.1f MB" % (
            ", ".join("%.0fs %.1f" % s for s in rss), peak))


if __name__ == "__main__":
    sys.exit(main())
