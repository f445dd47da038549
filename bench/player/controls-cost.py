#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the player's controls cost, each against a floor measured in the same run,
on one private Xvfb, PulseAudio null sink and session bus.

Usage: controls-cost.py [--runs N] [--window S] [--build DIR]

- pause to silence: PlayPause over MPRIS (gdbus, timed from its return) until
  the sink's monitor goes quiet, against pacat killed (SIGKILL) while playing:
  what any stream's end takes to reach the monitor;
- resume to sound: PlayPause again until the monitor is loud, against pacat's
  start until its first sound (connecting included);
- a seek: SetPosition's call (gdbus round trip included) against a Position
  read (the same round trip, no seek): what the seek itself adds. The meter
  shows the new place at the window's next tick (40 ms) after it;
- CPU while paused: the player's run time over --window seconds of pause,
  against tick-floor (a Qt window of the player's size ticking at 25 Hz), and
  against the player while playing.
Medians over the runs and the ratios are printed."""
import argparse, os, runpy, shutil, signal, statistics, subprocess, sys, tempfile, threading
import time, types

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
# playback-cost.py's helpers: the servers, the screen, the cost of a process.
pc = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "playback-cost.py")))

MPRIS = ["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.spectrum",
         "--object-path", "/org/mpris/MediaPlayer2", "--method"]


class Monitor:
    """The sink's monitor, recorded in 10 ms blocks: when it turns loud or quiet."""
    def __init__(self, env):
        self.proc = subprocess.Popen(
            ["parec", "-d", "e2e.monitor", "--format=s16le", "--rate=48000", "--channels=2",
             "--latency-msec=10"], stdout=subprocess.PIPE, env=env)
        self.blocks = []                              # (arrival, loud)
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        time.sleep(0.3)

    def _read(self):
        while True:
            block = self.proc.stdout.read(1920)
            if not block:
                return
            x = np.frombuffer(block[: len(block) // 4 * 4], dtype="<i2")
            with self.lock:
                self.blocks.append((time.monotonic(), bool((np.abs(x) > 328).any())))

    def wait(self, since, loud, limit=5.0):
        """The arrival of the first block after since that is loud (or all quiet)."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            with self.lock:
                for when, is_loud in self.blocks:
                    if when > since and is_loud == loud:
                        return when
            time.sleep(0.005)
        raise RuntimeError("the monitor never turned %s" % ("loud" if loud else "quiet"))

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def call(env, method, *args):
    t0 = time.monotonic()
    subprocess.run(MPRIS + [method, *args], env=env, check=True, capture_output=True)
    return t0, time.monotonic()


def floors(wav, env, monitor):
    t0 = time.monotonic()
    pacat = subprocess.Popen(["pacat", "--file-format=wav", wav], env=env)
    start_ms = (monitor.wait(t0, True) - t0) * 1000
    time.sleep(1.0)
    t1 = time.monotonic()
    pacat.send_signal(signal.SIGKILL)
    pacat.wait()
    stop_ms = (monitor.wait(t1, False) - t1) * 1000
    return start_ms, stop_ms


def player_run(spectrum, mp3, env, screen, monitor, seconds):
    screen.drain()
    proc = subprocess.Popen([spectrum, "--", mp3], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    _, win = screen.wait_mapped("Spectrum")
    monitor.wait(time.monotonic(), True)
    playing = pc.Window([proc.pid]).run(time.monotonic() + 2.0, seconds)[proc.pid]
    _, called = call(env, "org.mpris.MediaPlayer2.Player.PlayPause")
    pause_ms = (monitor.wait(called, False) - called) * 1000
    paused = pc.Window([proc.pid]).run(time.monotonic() + 1.0, seconds)[proc.pid]
    _, called = call(env, "org.mpris.MediaPlayer2.Player.PlayPause")
    resume_ms = (monitor.wait(called, True) - called) * 1000
    time.sleep(0.5)
    t0, t1 = call(env, "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                  "Position")
    read_ms = (t1 - t0) * 1000
    t0, t1 = call(env, "org.mpris.MediaPlayer2.Player.SetPosition",
                  "/io/github/spectrum_meter/Spectrum/Track/1", "20000000")
    seek_ms = (t1 - t0) * 1000
    pc.close(win, proc, env)
    return {"pause_ms": pause_ms, "resume_ms": resume_ms, "read_ms": read_ms,
            "seek_ms": seek_ms, "paused_cpu": paused["cpu"], "paused_wake": paused["wake"],
            "playing_cpu": playing["cpu"]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--window", type=float, default=10.0)
    ap.add_argument("--build", default="build")
    a = ap.parse_args()
    spectrum = os.path.abspath(os.path.join(a.build, "spectrum"))
    for tool in ("lame", "pacat", "parec", "Xvfb", "pulseaudio", "gdbus", "dbus-daemon"):
        if not shutil.which(tool):
            sys.exit("controls-cost.py needs %s" % tool)
    st = tempfile.mkdtemp(prefix="bench.")
    env = dict(os.environ)
    for k in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_SCALE_FACTOR",
              "WAYLAND_DISPLAY"):
        env.pop(k, None)
    bus = None
    try:
        wav, mp3 = os.path.join(st, "music.wav"), os.path.join(st, "music.mp3")
        pc.make_music(wav, 2 * a.window + 30)
        subprocess.run(["lame", "--quiet", "-b", "192", "--cbr", wav, mp3], check=True)
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], check=True,
                               capture_output=True, text=True).stdout.split()
        ticker = os.path.join(st, "tick-floor")
        subprocess.run(["c++", "-std=c++20", "-O2", "-fPIC", "-o", ticker,
                        os.path.join(HERE, "tick-floor.cpp"), *flags], check=True)
        env["DISPLAY"] = pc.support("xvfb-start.sh", st)
        os.environ["DISPLAY"] = env["DISPLAY"]
        env.update([pc.support("pulse-start.sh", st).split("=", 1)])
        env["QT_QPA_PLATFORM"] = "xcb"
        os.mkdir(os.path.join(st, "xdg"), 0o700)
        env["XDG_RUNTIME_DIR"] = os.path.join(st, "xdg")
        address = "unix:path=" + os.path.join(st, "bus")
        bus = int(subprocess.run(["dbus-daemon", "--session", "--fork", "--address=" + address,
                                  "--print-pid"], check=True, capture_output=True,
                                 text=True).stdout.split()[0])
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        screen, monitor = pc.Screen(), Monitor(env)
        rows = []
        for r in range(a.runs):
            start_ms, stop_ms = floors(wav, env, monitor)
            res = player_run(spectrum, mp3, env, screen, monitor, a.window)
            tick = pc.run_ticker(ticker, env, screen, [], a.window)["cost"]
            res.update(floor_start_ms=start_ms, floor_stop_ms=stop_ms, tick_cpu=tick["cpu"])
            rows.append(res)
            print("run %d: pause %.1f ms (pacat killed %.1f), resume %.1f ms (pacat start %.1f),"
                  " seek call %.1f ms (Position read %.1f), CPU paused %.2f ms/s, %.1f wake-ups/s"
                  " (tick-floor %.2f, playing %.2f)" % (
                      r + 1, res["pause_ms"], stop_ms, res["resume_ms"], start_ms, res["seek_ms"],
                      res["read_ms"], res["paused_cpu"], res["paused_wake"], tick["cpu"],
                      res["playing_cpu"]), flush=True)
        med = lambda k: statistics.median(x[k] for x in rows)
        print("medians over %d runs:" % a.runs)
        print("  pause to silence   %6.1f ms  = %.2fx a killed stream's (%.1f ms)" % (
            med("pause_ms"), med("pause_ms") / med("floor_stop_ms"), med("floor_stop_ms")))
        print("  resume to sound    %6.1f ms  = %.2fx pacat's start (%.1f ms)" % (
            med("resume_ms"), med("resume_ms") / med("floor_start_ms"), med("floor_start_ms")))
        print("  seek call          %6.1f ms  = %.2fx a Position read (%.1f ms); meter at the next tick" % (
            med("seek_ms"), med("seek_ms") / med("read_ms"), med("read_ms")))
        print("  CPU while paused   %6.2f ms/s = %.2fx tick-floor (%.2f), %.2fx playing (%.2f)" % (
            med("paused_cpu"), med("paused_cpu") / med("tick_cpu"), med("tick_cpu"),
            med("paused_cpu") / med("playing_cpu"), med("playing_cpu")))
        monitor.stop()
    finally:
        if bus:
            os.kill(bus, signal.SIGTERM)
        pc.support("pulse-stop.sh", st)
        pc.support("xvfb-stop.sh", st)
        shutil.rmtree(st, ignore_errors=True)


if __name__ == "__main__":
    main()
