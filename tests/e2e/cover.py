#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Cover an X window with another for a while, as a window on top of it does.
Usage: cover.py WINDOW SECONDS
Maps a window of this client's own over all of WINDOW (override-redirect, so
no window manager moves it), prints "covered" once the server has mapped it,
keeps it there SECONDS, then destroys it and returns once the server has."""
import sys, time
from Xlib import X, display

def main():
    target, seconds = int(sys.argv[1], 0), float(sys.argv[2])
    d = display.Display()
    screen = d.screen()
    win = d.create_resource_object("window", target)
    geometry = win.get_geometry()
    at = win.translate_coords(screen.root, 0, 0)
    cover = screen.root.create_window(
        -at.x - 10, -at.y - 10, geometry.width + 20, geometry.height + 20, 0, screen.root_depth,
        X.InputOutput, X.CopyFromParent, background_pixel=screen.white_pixel,
        override_redirect=True, event_mask=X.StructureNotifyMask)
    cover.map()
    while d.next_event().type != X.MapNotify:
        pass
    d.sync()
    print("covered", flush=True)
    time.sleep(seconds)
    cover.destroy()
    d.sync()
    return 0

if __name__ == "__main__":
    sys.exit(main())
