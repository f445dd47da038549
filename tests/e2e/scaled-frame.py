#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Check a screenshot of the Spectrum window taken at the display scale in
QT_SCALE_FACTOR, then check its meter as meter-check.py does. A factor below 1,
which the toolkit cannot paint, leaves the window at 1.
Usage: QT_SCALE_FACTOR=R scaled-frame.py SHOT.png [meter-check.py options]
The paint box covers the device pixels from ceil(8 R) to floor(177 R) across
and ceil(8 R) to floor(89 R) down; the meter's frame lies centred in it, each
of its pixels a block of the largest whole number of device pixels that fits,
every block one colour, and the rest of the window black. The frame, one
pixel per block, is then checked in the window's layout at scale 1."""
import importlib.util, math, os, subprocess, sys, tempfile
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
# Nothing is written beside the sources (no __pycache__ in the clone).
sys.dont_write_bytecode = True
found = importlib.util.spec_from_file_location("meter_check", os.path.join(here, "meter-check.py"))
meter_check = importlib.util.module_from_spec(found)
found.loader.exec_module(meter_check)
W, H, BOX = meter_check.W, meter_check.H, meter_check.BOX_X


def main():
    ratio = max(1.0, float(os.environ["QT_SCALE_FACTOR"]))
    shot = meter_check.read_png(sys.argv[1]).astype(int)
    left, top = math.ceil(BOX * ratio - 1e-6), math.ceil(BOX * ratio - 1e-6)
    right = math.floor((BOX + W) * ratio + 1e-6)
    bottom = math.floor((BOX + H) * ratio + 1e-6)
    scale = max(1, min((right - left) // W, (bottom - top) // H))
    fx = left + (right - left - W * scale) // 2
    fy = top + (bottom - top - H * scale) // 2
    want_w, want_h = round(meter_check.CLIENT_W * ratio), round(meter_check.CLIENT_H * ratio)
    if abs(shot.shape[1] - want_w) > 1 or abs(shot.shape[0] - want_h) > 1:
        print("window is %dx%d, not about %dx%d" % (shot.shape[1], shot.shape[0], want_w, want_h))
        return 1
    blocks = shot[fy:fy + H * scale, fx:fx + W * scale].reshape(H, scale, W, scale, 3)
    frame = blocks[:, 0, :, 0]
    uneven = (blocks != frame[:, None, :, None]).any(axis=(1, 3, 4))
    outside = shot.copy()
    outside[fy:fy + H * scale, fx:fx + W * scale] = 0
    stray = int((outside != 0).any(axis=2).sum())
    print("scale %g: blocks of %d, frame at %d,%d; %d blocks not one colour, %d stray pixels"
          % (ratio, scale, fx, fy, int(uneven.sum()), stray))
    if uneven.any() or stray:
        return 1
    window = np.zeros((meter_check.CLIENT_H, meter_check.CLIENT_W, 3), dtype=np.uint8)
    window[BOX:BOX + H, BOX:BOX + W] = frame
    with tempfile.NamedTemporaryFile(suffix=".ppm") as f:
        f.write(b"P6 %d %d 255\n" % (window.shape[1], window.shape[0]) + window.tobytes())
        f.flush()
        return subprocess.run([os.path.join(here, "meter-check.py"), f.name, *sys.argv[2:]]).returncode


if __name__ == "__main__":
    sys.exit(main())
