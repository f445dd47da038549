#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What playing costs: the player beside mpg123 and cava, on one private Xvfb
and one private PulseAudio null sink, playing the same MP3.

Usage: playback-cost.py [--runs N] [--window S] [--long S] [--build DIR]
  --runs    runs of each program, alternating (default 3; 0: none)
  --starts  start-ups of each program timed, alternating (default 11; 0: none)
  --window  seconds measured in each state of each run (default 20)
  --long    also play a file of S seconds (3600 for an hour) beside tick-floor,
            started together, and compare their costs over its first and
            last minutes (the last 5, or a sixth of S if shorter); off by default
  --build   the build tree holding spectrum (default build)
  --states  the window's states measured, comma-separated, in this order
            (default visible,minimised,unmapped,covered; visible is always
            measured, first)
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
switches, by thread) over windows of steady playback, from 3 s after the first
sound; nothing records during them. cava (16 bars, 25 fps, raw output)
reads the monitor while pacat plays the file; it is left out when it is not
installed. tick-floor (tick-floor.cpp, built here) is a Qt 6 window of the
player's size that wakes every 40 ms and repaints one pixel (with the
toolkit setting the player makes for itself, QT_XCB_NO_MITSHM=1): what
ticking at 25 Hz costs through the toolkit before any audio or meter,
measured over the same windows from 3 s after it started. Medians over the
runs and the ratios are printed, as are the sound server's and the X server's
costs over the same windows.

The player and tick-floor are measured with their window in each state in
turn, a window each: shown, minimised (by openbox, when it is installed; the
whole run then has it as its window manager), unmapped, and covered by
another window (tests/e2e/cover.py), shown again after each; and the player
once more at rest, its file played out and its meter sunk, beside
tick-floor shown. Each state is paired with tick-floor's in the same run,
and the player's cost in it split into its GUI thread's and its audio
threads'. To set a change against the player before it, run the earlier
build as a variant (--variant main:program=PATH) in the same run.

Start-up: start to the file dialog mapped (the X server's MapNotify), the
player beside a Qt 6 program that only shows a QFileDialog (dialog-floor.cpp,
built here), alternating, 11 runs each (one start-up differs from the next
by several milliseconds, so a handful of them is not enough). Memory: peak
RSS in each run, and with --long the RSS and private memory at the start
and the end of the long run. The player's window, tick-floor's and each
dialog are closed as their close button does."""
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
                    # Under a window manager the root sees the frame mapped,
                    # with the client window inside it.
                    try:
                        found = [w for w in (ev.window, *ev.window.query_tree().children)
                                 if w.get_wm_name() == title]
                    except Exception:
                        continue
                    if found:
                        return when, found[0].id
            select.select([self.d.fileno()], [], [], 0.05)
        raise RuntimeError("no window %r within %.0f s" % (title, limit))


def close(window, proc, env):
    """Closes a window as its close button does; the program must then end with status 0."""
    support("wm-delete.py", str(window), env=env)
    status = proc.wait(timeout=5)
    if status != 0:
        said = proc.stderr.read() if proc.stderr else ""
        raise RuntimeError("exited with %d after close: %s" % (status, said))


# --- the window's states -----------------------------------------------------

SETTLE = 1.0      # seconds from a change of the window's state to its measuring
REST_AFTER = 8.0  # seconds from the end of the file to the meter at rest
STATES = ("visible", "minimised", "unmapped", "covered")
COVER = os.path.join(HERE, "..", "..", "tests", "e2e", "cover.py")
covers = {}  # window -> the process that covers it


def set_state(win, state, env):
    """The window as the desktop leaves it: shown, minimised by the window
    manager (openbox), unmapped by its client, or covered by another window;
    shown again from any of them."""
    if state == "covered":
        covers[win] = subprocess.Popen([COVER, str(win), "3600"], env=env, stdout=subprocess.PIPE,
                                       text=True)
        if covers[win].stdout.readline().strip() != "covered":
            raise RuntimeError("cannot cover window %d" % win)
        return
    if state == "visible" and win in covers:
        cover = covers.pop(win)
        cover.terminate()
        cover.wait()
        return
    verb = {"visible": "windowmap", "minimised": "windowminimize", "unmapped": "windowunmap"}
    subprocess.run(["xdotool", verb[state], "--sync", str(win)], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def measure_states(win, pids, env, start, seconds, states):
    """What pids cost in each state in turn, the first from start on; the
    window is shown again after each."""
    costs = {}
    for state in states:
        if state != "visible":
            set_state(win, state, env)
        costs[state] = Window(pids).run(max(start, time.monotonic() + SETTLE), seconds)
        if state != "visible":
            set_state(win, "visible", env)
    return costs


def pick(cost, pids):
    return {p: cost[p] for p in pids}


# --- the programs ------------------------------------------------------------

def run_player(spectrum, mp3, env, screen, sound, servers, seconds, states, length):
    sound.start()
    screen.drain()
    t_start = time.monotonic()
    proc = subprocess.Popen([spectrum, "--", mp3], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    t_window, win = screen.wait_mapped("Spectrum")
    t_sound = sound.wait()
    costs = measure_states(win, [proc.pid, *servers], env, t_sound + LEAD, seconds, states)
    # At rest: the file has played out and the meter has sunk (a marker
    # from the top takes 6.4 s).
    costs["at rest"] = Window([proc.pid, *servers]).run(t_sound + length + REST_AFTER, seconds)
    result = {"cost": costs["visible"][proc.pid], "servers": pick(costs["visible"], servers),
              "states": {state: c[proc.pid] for state, c in costs.items()},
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
    result = {"cost": cost[proc.pid], "servers": pick(cost, servers),
              "peak_rss_mb": peak_rss_mb(proc.pid)}
    proc.terminate()
    proc.wait()
    return result


def start_ticker(ticker, env, screen):
    """tick-floor, with the toolkit setting the player makes for itself
    (plain image puts on X11), so the two differ only in what they do."""
    screen.drain()
    proc = subprocess.Popen([ticker], env={**env, "QT_XCB_NO_MITSHM": "1"},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, win = screen.wait_mapped("tick-floor")
    return proc, win


def run_ticker(ticker, env, screen, servers, seconds, states):
    proc, win = start_ticker(ticker, env, screen)
    costs = measure_states(win, [proc.pid, *servers], env, time.monotonic() + LEAD, seconds,
                           states)
    result = {"cost": costs["visible"][proc.pid], "servers": pick(costs["visible"], servers),
              "states": {state: c[proc.pid] for state, c in costs.items()},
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
    result = {"cost": cost[proc.pid], "servers": pick(cost, servers),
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


def private_mb(pid):
    """Private_Clean + Private_Dirty of /proc/PID/smaps_rollup, MB."""
    total = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
    return total / 1024


def long_run(spectrum, ticker, mp3, env, screen, sound, servers, seconds):
    """The player playing a long file beside tick-floor, both started
    together: their costs over the first and the last minutes of it, so
    that what the machine drifts shows in both."""
    window = min(300.0, seconds / 6)
    sound.start()
    screen.drain()
    player = subprocess.Popen([spectrum, "--", mp3], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    _, win = screen.wait_mapped("Spectrum")
    t_sound = sound.wait()
    floor, floor_win = start_ticker(ticker, env, screen)
    pids = [player.pid, floor.pid, *servers]
    spans, memory = [], []
    for start in (t_sound + LEAD, t_sound + seconds - window):
        spans.append(Window(pids).run(start, window))
        memory.append((memory_mb(player.pid, "VmRSS"), private_mb(player.pid)))
    close(floor_win, floor, env)
    close(win, player, env)
    return {"window": window, "spans": spans, "memory": memory, "player": player.pid,
            "floor": floor.pid}


def make_long_mp3(path, seconds, st):
    """An MP3 of seconds of the music, a minute of it over and over."""
    block = os.path.join(st, "block.wav")
    make_music(block, 60)
    with wave.open(block) as r:
        frames = r.readframes(r.getnframes())
    wav = os.path.join(st, "long.wav")
    with wave.open(wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        for _ in range(int(math.ceil(seconds / 60))):
            w.writeframes(frames)
    subprocess.run(["lame", "--quiet", "-b", "192", "--cbr", wav, path], check=True)
    os.remove(wav)


def report_long(run, seconds):
    first, last = run["spans"]
    p, f = run["player"], run["floor"]
    print()
    print("long run: %.0f s, the first and the last %.0f s, beside tick-floor:" % (
        seconds, run["window"]))
    for name, span in (("first", first), ("last", last)):
        print("  %-5s player %6.2f ms/s, tick-floor %6.2f ms/s: player/floor %.3f" % (
            name, span[p]["cpu"], span[f]["cpu"], span[p]["cpu"] / span[f]["cpu"]))
    drift_p = last[p]["cpu"] / first[p]["cpu"]
    drift_f = last[f]["cpu"] / first[f]["cpu"]
    print("  last/first: player %.3f, tick-floor %.3f; player/floor %.3f (goal <= 1.05)" % (
        drift_p, drift_f, drift_p / drift_f))
    (rss0, priv0), (rss1, priv1) = run["memory"]
    print("  player memory: RSS %.1f -> %.1f MB, private %.1f -> %.1f MB" % (
        rss0, rss1, priv0, priv1))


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
    ap.add_argument("--states", default=",".join(STATES))
    a = ap.parse_args()
    asked = [x for x in a.states.split(",") if x]
    unknown = [x for x in asked if x not in STATES]
    if unknown:
        sys.exit("playback-cost.py: no such state: %s (states: %s)" % (
            ", ".join(unknown), ", ".join(STATES)))
    variants = {}
    for v in a.variant:
        name, _, settings = v.partition(":")
        variants[name] = dict(kv.split("=", 1) for kv in settings.split(",") if kv)
    spectrum = os.path.abspath(os.path.join(a.build, "spectrum"))
    for tool in ("lame", "mpg123", "pacat", "parec", "Xvfb", "pulseaudio"):
        if not shutil.which(tool):
            sys.exit("playback-cost.py needs %s (apt-get install %s)" % (tool, tool.lower()))
    have_cava = shutil.which("cava") is not None
    # Minimising takes a window manager; without one the window stays as it is.
    have_wm = shutil.which("openbox") is not None
    states = tuple(x for x in STATES
                   if (x == "visible" or x in asked) and (have_wm or x != "minimised"))

    st = tempfile.mkdtemp(prefix="bench.")
    env = dict(os.environ)
    for k in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_SCALE_FACTOR",
              "WAYLAND_DISPLAY"):
        env.pop(k, None)
    try:
        # Long enough for every state in turn, with their changes.
        length = LEAD + len(states) * (a.window + SETTLE + 1) + 2
        wav, mp3 = os.path.join(st, "music.wav"), os.path.join(st, "music.mp3")
        make_music(wav, length)
        subprocess.run(["lame", "--quiet", "-b", "192", "--cbr", wav, mp3], check=True)
        long_mp3 = os.path.join(st, "long.mp3")
        if a.long > 0:
            make_long_mp3(long_mp3, a.long + 10, st)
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
        if have_wm:
            # Its own home in the scratch folder: a window manager keeps files there.
            os.mkdir(os.path.join(st, "wm-home"))
            support("wm-start.sh", st, env={**env, "HOME": os.path.join(st, "wm-home")})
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
                    res = run_player(program, mp3, {**env, **settings}, screen, sound, servers,
                                     a.window, states, length)
                elif p == "mpg123":
                    res = run_mpg123(mp3, env, sound, a.window, servers, a.window)
                elif p == "tick-floor":
                    res = run_ticker(ticker, env, screen, servers, a.window, states)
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
        ups = startup(spectrum, floor, env, screen, a.starts) if a.starts > 0 else None
        long = None
        if a.long > 0:
            long = long_run(spectrum, ticker, long_mp3, env, screen, sound, servers, a.long)
    finally:
        for script in ("wm-stop.sh", "pulse-stop.sh", "xvfb-stop.sh"):
            subprocess.run([os.path.join(SUPPORT, script), st])
        shutil.rmtree(st, ignore_errors=True)

    if a.runs > 0:
        report_runs(a, runs, programs, variants, servers, states, have_cava, have_wm)
    if ups:
        print("start to dialog mapped (ms): player %s; dialog-floor %s" % (
            ", ".join("%.0f" % x for x in ups["player"]),
            ", ".join("%.0f" % x for x in ups["floor"])))
        print("  medians: player %.1f, dialog-floor %.1f; ratio %.2fx" % (
            median(ups["player"]), median(ups["floor"]),
            median(ups["player"]) / median(ups["floor"])))
    if long:
        report_long(long, a.long)


def report_runs(a, runs, programs, variants, servers, states, have_cava, have_wm):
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
    print("  player start to window: %s ms; to first sound: %s ms" % (
        ", ".join("%.0f" % r["start_to_window_ms"] for r in runs["player"]),
        ", ".join("%.0f" % r["start_to_sound_ms"] for r in runs["player"])))
    for p in ["player", *variants]:
        report_states(runs, p, states)
    if not have_wm:
        print("  minimised: not measured, no window manager (apt-get install openbox)")
    print("  goals: visible player/floor <= 1.3; minimised, unmapped (and covered) GUI/floor <= 1.3")
    for p in ["player", *variants]:
        report_wakeups(runs, p, states)


def state_of(r, state):
    return r["states"][state]


def report_states(runs, name, states):
    """A player and tick-floor in each state of the window, paired run by
    run; the player at rest (its file played out) beside tick-floor shown.
    The player's cost is split into its GUI thread's (the main thread: the
    tick, the meter, the window) and the audio threads' (all the others)."""
    def gui(cost):
        return cost["threads"].get("main", [0.0, 0.0])[0]

    def audio(cost):
        return cost["cpu"] - gui(cost)

    print()
    print("%s by the window's state (medians; ms/s of CPU; GUI: its main thread, audio: "
          "the others):" % name)
    for state in (*states, "at rest"):
        floor_state = "visible" if state == "at rest" else state
        pairs = [(state_of(p, state), state_of(f, floor_state))
                 for p, f in zip(runs[name], runs["tick-floor"])]
        floor = median([f["cpu"] for _, f in pairs])
        print("  %-9s %s %5.2f (GUI %5.2f, audio %5.2f), tick-floor %s %5.2f: /floor %.2fx, "
              "GUI/floor %.2fx, audio/floor %.2fx (runs: %s)" % (
                  state, name, median([p["cpu"] for p, _ in pairs]),
                  median([gui(p) for p, _ in pairs]), median([audio(p) for p, _ in pairs]),
                  floor_state, floor,
                  median([p["cpu"] / f["cpu"] for p, f in pairs]),
                  median([gui(p) / f["cpu"] for p, f in pairs]),
                  median([audio(p) / f["cpu"] for p, f in pairs]),
                  ", ".join("%.2f/%.2f" % (p["cpu"] / f["cpu"], gui(p) / f["cpu"])
                            for p, f in pairs)))


def report_wakeups(runs, name, states):
    print("%s's wake-ups a second by thread (medians; goal while playing <= 40 in all):" % name)
    for state in (*states, "at rest"):
        threads = {}
        for r in runs[name]:
            for thread, (_, wake) in state_of(r, state)["threads"].items():
                threads.setdefault(thread, []).append(wake)
        shown = sorted(((n, median(w)) for n, w in threads.items()), key=lambda t: -t[1])
        print("  %-9s all %5.1f: %s" % (
            state, median([state_of(r, state)["wake"] for r in runs[name]]),
            ", ".join("%s %.1f" % t for t in shown if t[1] >= 0.05)))
    cpu = {}
    for r in runs[name]:
        for thread, (c, _) in r["cost"]["threads"].items():
            cpu.setdefault(thread, []).append(c)
    print("%s's CPU by thread, visible (ms/s): " % name + ", ".join(
        "%s %.2f" % (n, median(c)) for n, c in sorted(cpu.items(), key=lambda kv: -median(kv[1]))
        if median(c) >= 0.005))


if __name__ == "__main__":
    sys.exit(main())
