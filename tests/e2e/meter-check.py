#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Read the meter off a screenshot of the Spectrum window and check it.
Usage: meter-check.py SHOT.png [--peaks on|off|any] [--lit BAND:MIN_SEGMENTS]
                               [--ignore BAND ...] [--others any] [--bars-only]
                               [--equals FRAME.png] [--frames DIR]
Every band must be at rest (one segment) unless --lit names it (at least
MIN_SEGMENTS segments) or --ignore (or, for all others, --others any)
excuses it; with --bars-only markers are not
checked. --peaks on: each checked band has one marker (a resting band's on its
resting row); off: no band has one. Segments must have the colour of their
height; everything outside the bands must be black. --equals: the paint box
must also be exactly FRAME.png (a frame the renderer wrote, 169 x 81).
--frames: the paint box must be exactly one or more of the renderer's frames in
DIR (frame_00000.png, ...); their numbers are printed on a line "frames: N ...".
Prints one line per band; exit 0 when all checks pass, 1 otherwise."""
import argparse, glob, os, subprocess, sys
import numpy as np

BOX_X, BOX_Y, W, H = 8, 8, 169, 81          # the paint box in the window
CLIENT_W, CLIENT_H = 186, 99
BANDS, LEFT, STEP2, BAR = 16, 5, 10, 7       # band i covers LEFT + STEP2*i .. +BAR-1
LOW, HIGH = 20, 40
GREEN, YELLOW, RED, BLACK = (0, 128, 0), (255, 255, 0), (255, 0, 0), (0, 0, 0)
REST_MARKER_ROW = H - 5

def colour_for(level):
    return GREEN if level <= LOW else (YELLOW if level < HIGH else RED)

def read_png(path):
    ppm = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    return parse_ppm(ppm)

def parse_ppm(ppm):
    fields, pos = [], 0
    while len(fields) < 4:                   # P6 W H MAX, whitespace separated
        while ppm[pos:pos + 1].isspace(): pos += 1
        if ppm[pos:pos + 1] == b"#":         # a comment runs to the end of its line
            pos = ppm.index(b"\n", pos); continue
        end = pos
        while not ppm[end:end + 1].isspace(): end += 1
        fields.append(ppm[pos:end]); pos = end
    w, h = int(fields[1]), int(fields[2])
    return np.frombuffer(ppm[pos + 1:pos + 1 + w * h * 3], dtype=np.uint8).reshape(h, w, 3)

def read_frames(folder):
    """The renderer's frames in folder as one array (frame, row, column, RGB),
    read once and kept beside them."""
    cache = os.path.join(folder, "frames.npy")
    if os.path.exists(cache):
        return np.load(cache)
    names = sorted(glob.glob(os.path.join(folder, "frame_*.png")))
    if not names:
        sys.exit("no frames in %s" % folder)
    # One convert for all of them: the frames one below the other.
    tall = read_png_list(names)
    frames = tall.reshape(len(names), H, W, 3)
    np.save(cache + ".tmp.npy", frames)
    os.replace(cache + ".tmp.npy", cache)
    return frames

def read_png_list(paths):
    ppm = subprocess.run(["/usr/bin/convert", *paths, "-append", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    return parse_ppm(ppm)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("shot")
    ap.add_argument("--peaks", choices=["on", "off", "any"], default="on")
    ap.add_argument("--lit", action="append", default=[])
    ap.add_argument("--ignore", type=int, action="append", default=[])
    ap.add_argument("--others", choices=["rest", "any"], default="rest")
    ap.add_argument("--bars-only", action="store_true")
    ap.add_argument("--equals")
    ap.add_argument("--frames")
    a = ap.parse_args()
    lit = {int(b): int(n) for b, n in (x.split(":") for x in a.lit)}
    img = read_png(a.shot).astype(int)
    errors = []
    if img.shape[:2] != (CLIENT_H, CLIENT_W):
        print("window is %dx%d, not %dx%d" % (img.shape[1], img.shape[0], CLIENT_W, CLIENT_H))
        return 1
    covered = np.zeros(img.shape[:2], dtype=bool)
    for i in range(BANDS):
        c = BOX_X + LEFT + STEP2 * i
        covered[BOX_Y:BOX_Y + H, c:c + BAR] = True
        rows = {}                            # paint-box row -> colour of the whole bar width
        for y in range(H):
            px = img[BOX_Y + y, c:c + BAR]
            if (px == 0).all():
                continue
            if not (px == px[0]).all():
                errors.append("band %d row %d is not one colour" % (i, y)); continue
            rows[y] = tuple(px[0])
        segments = 0
        while (H - 1 - 2 * segments) in rows:
            segments += 1
        bar_rows = {H - 1 - 2 * k for k in range(segments)}
        markers = sorted(set(rows) - bar_rows)
        bad = [H - y for y in bar_rows if rows[y] != colour_for(H - y)]
        print("band %2d: segments=%d markers=%s%s" % (
            i, segments, markers, " wrong colour at levels %s" % sorted(bad) if bad else ""))
        if bad:
            errors.append("band %d: segments in the wrong colour" % i)
        want = lit.get(i)
        if i in a.ignore or (want is None and a.others == "any"):
            continue
        if want is None and segments != 1:
            errors.append("band %d: %d segments, not at rest" % (i, segments))
        if want is not None and segments < want:
            errors.append("band %d: %d segments, want at least %d" % (i, segments, want))
        if a.bars_only or a.peaks == "any":
            continue
        if a.peaks == "off" and markers:
            errors.append("band %d: marker shown while peaks are off" % i)
        if a.peaks == "on":
            if len(markers) != 1:
                errors.append("band %d: %d marker rows, want 1" % (i, len(markers)))
            elif want is None and markers != [REST_MARKER_ROW]:
                errors.append("band %d: resting marker on row %d" % (i, markers[0]))
    stray = img[~covered].reshape(-1, 3)
    if (stray != 0).any():
        errors.append("%d pixels outside the bars are not black" % int((stray != 0).any(axis=1).sum()))
    if a.equals:
        want = read_png(a.equals).astype(int)
        box = img[BOX_Y:BOX_Y + H, BOX_X:BOX_X + W]
        if want.shape != box.shape:
            errors.append("%s is %dx%d, not the paint box's %dx%d" % (
                a.equals, want.shape[1], want.shape[0], W, H))
        else:
            differ = int((box != want).any(axis=2).sum())
            print("pixels unlike %s: %d" % (a.equals, differ))
            if differ:
                errors.append("%d pixels of the paint box differ from %s" % (differ, a.equals))
    if a.frames:
        box = img[BOX_Y:BOX_Y + H, BOX_X:BOX_X + W]
        same = np.nonzero((read_frames(a.frames) == box).all(axis=(1, 2, 3)))[0]
        print("frames: %s" % " ".join(str(i) for i in same))
        if not len(same):
            errors.append("the paint box is none of the frames in %s" % a.frames)
    for e in errors:
        print("FAIL:", e)
    return 1 if errors else 0

if __name__ == "__main__":
    sys.exit(main())
