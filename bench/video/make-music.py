#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Write a 16-bit stereo 44100 Hz WAV of music-like sound for the video
benchmark: a bass line and a chord that change every beat (120 a minute),
a kick drum on every beat and a noisy hi-hat between, spread a little
differently on the two sides, so every band of the meter moves all the time.
Usage: make-music.py OUT.wav SECONDS"""
import sys, wave
import numpy as np

out, seconds = sys.argv[1], float(sys.argv[2])
rate = 44100
beat = rate // 2
rng = np.random.default_rng(11)
t = np.arange(beat) / rate
kick = np.sin(2 * np.pi * 60 * t * np.exp(-t * 8)) * np.exp(-t * 12)
with wave.open(out, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(rate)
    for _ in range(int(seconds * rate) // beat + 1):
        root = rng.integers(0, 24)
        bass = 0.25 * np.sin(2 * np.pi * 41.2 * 2 ** (root / 12) * t)
        chord = sum(np.sin(2 * np.pi * 220 * 2 ** ((root + s) / 12) * t) for s in (0, 4, 7, 12))
        gain = rng.uniform(0.04, 0.12)
        hat = rng.standard_normal(beat) * np.exp(-np.abs(t - 0.25) * 60) * rng.uniform(0.05, 0.2)
        left = bass + gain * chord + 0.5 * kick + hat
        right = bass + 0.8 * gain * chord + 0.5 * kick + 0.6 * hat
        frames = np.clip(np.stack([left, right], axis=1), -1, 1)
        w.writeframes((frames * 32767).astype("<i2").tobytes())
