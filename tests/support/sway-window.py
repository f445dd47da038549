#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Find a visible window of one process under sway (SWAYSOCK must be set).
Usage: sway-window.py PID TITLE
Prints one line for the first visible window of PID captioned exactly TITLE:
  CON_ID X Y WIDTH HEIGHT TYPE APP_ID
where X Y WIDTH HEIGHT is the window's own content in the output's pixels (no
border or title bar) and TYPE is sway's node type (floating_con for a window
of fixed size, con for a tiled one). Exit 1 when there is no such window."""
import json, subprocess, sys

def windows(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from windows(child)

def main():
    pid, title = int(sys.argv[1]), sys.argv[2]
    tree = subprocess.run(["swaymsg", "-t", "get_tree"], check=True,
                          capture_output=True, text=True).stdout
    for n in windows(json.loads(tree)):
        if n.get("pid") != pid:
            continue
        if n.get("name") == title and n.get("visible"):
            r, w = n["rect"], n["window_rect"]
            print(n["id"], r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"],
                  n["type"], n.get("app_id") or "-")
            return 0
    return 1

if __name__ == "__main__":
    sys.exit(main())
