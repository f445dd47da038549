#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Give every character of TEXT a key of its own in the X server's keyboard map
(on keycodes that carry nothing), so that xdotool types it as any other key.
Otherwise xdotool binds such a character to a spare key just for its key press
and unbinds it at once; a client that fetches the changed map only after that
sees a key without a symbol, and the character is lost (seen under load).
Run it before the client starts, so the client's first map already holds them.
Usage: DISPLAY=:N keymap-add.py TEXT"""
import sys
from Xlib import display

def keysym(ch):
    cp = ord(ch)
    return cp if 0x20 <= cp <= 0x7e or 0xa0 <= cp <= 0xff else 0x01000000 | cp

def main():
    d = display.Display()
    low, high = d.display.info.min_keycode, d.display.info.max_keycode
    table = d.get_keyboard_mapping(low, high - low + 1)
    present = {s for row in table for s in row}
    free = [low + i for i, row in enumerate(table) if not any(row)]
    for ch in dict.fromkeys(sys.argv[1]):
        sym = keysym(ch)
        if sym in present:
            continue
        if not free:
            sys.exit("no free keycode left for %r" % ch)
        code = free.pop()
        # Every level the same symbol: no modifier is needed to reach it.
        d.change_keyboard_mapping(code, [(sym,) * len(table[0])])
        present.add(sym)
    d.sync()

if __name__ == "__main__":
    main()
