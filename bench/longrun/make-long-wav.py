#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Write a long 16-bit mono WAV of music-like sound for the long run: a
chord whose notes and loudness change every half second, so the meter never
rests. Mono at 22050 Hz keeps 30 minutes near 80 MB and makes the player
resample and spread mono to both sides all the way through.
Usage: make-long-wav.py OUT.wav SECONDS"""
import sys, wave
import numpy as np

out, seconds = sys.argv[1], float(sys.argv[2])
rate = 22050
block = rate // 2  # one half-second step
rng = np.random.default_rng(7)
t = np.arange(block) / rate
with wave.open(out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    phase = np.zeros(3)
    for _ in range(int(seconds * rate) // block + 1):
        freqs = 55.0 * 2 ** (rng.integers(0, 60, 3) / 12)  # 55 Hz .. 1.7 kHz
        gain = rng.uniform(0.05, 0.3)
        x = np.zeros(block)
        for i, f in enumerate(freqs):
            x += gain * np.sin(phase[i] + 2 * np.pi * f * t)
            phase[i] = (phase[i] + 2 * np.pi * f * block / rate) % (2 * np.pi)
        w.writeframes((x * 32767).astype("<i2").tobytes())
