#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start a private headless Wayland compositor (sway on wlroots' headless backend, software
# rendering, no GPU, no input devices) with one 1280x1024 output. sway refuses to run as root,
# so under root it runs as the unprivileged user nobody in STATE_DIR/wl (owned by nobody);
# clients running as root reach it through the absolute socket path. Any other user runs it
# as themself. Debian packages: sway grim wtype qt6-wayland.
# Usage: sway-start.sh STATE_DIR
# Writes STATE_DIR/sway.pid; prints two lines to export:
#   WAYLAND_DISPLAY=STATE_DIR/wl/wayland-1   (an absolute path: libwayland connects to it as is)
#   SWAYSOCK=STATE_DIR/wl/sway-ipc.sock      (for swaymsg: windows, geometry, pointer)
# Give clients an XDG_RUNTIME_DIR of their own (mode 700); Qt needs one.
set -eu
mkdir -p "$1"; dir=$(cd "$1" && pwd)
mkdir -p "$dir/wl"; chmod 755 "$dir"
as_user=()                           # a user who is not root runs sway as themself
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$dir/wl"; as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 700 "$dir/wl"
cat > "$dir/sway.cfg" <<CFG
output HEADLESS-1 resolution 1280x1024 position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
CFG
env -i PATH="$PATH" HOME="$dir/wl" XDG_RUNTIME_DIR="$dir/wl" SWAYSOCK="$dir/wl/sway-ipc.sock" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway -c "$dir/sway.cfg" \
    > "$dir/sway.log" 2>&1 &
echo $! > "$dir/sway.pid"
for _ in $(seq 1 200); do            # up to 10 s
    if [ -S "$dir/wl/wayland-1" ] && [ -S "$dir/wl/sway-ipc.sock" ] &&
       SWAYSOCK="$dir/wl/sway-ipc.sock" swaymsg -t get_version >/dev/null 2>&1; then
        echo "WAYLAND_DISPLAY=$dir/wl/wayland-1"
        echo "SWAYSOCK=$dir/wl/sway-ipc.sock"
        exit 0
    fi
    kill -0 "$(cat "$dir/sway.pid")" 2>/dev/null || break
    sleep 0.05
done
echo "sway did not start:" >&2; tail -n 5 "$dir/sway.log" >&2
. "$(dirname "$0")/processes.sh"; stop_pidfile "$dir/sway.pid" sway
exit 1
