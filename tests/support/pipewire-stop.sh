#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stop what pipewire-start.sh STATE_DIR started, by the PIDs it noted, newest first.
. "$(dirname "$0")/processes.sh"
f=$1/pipewire.pids
[ -f "$f" ] || exit 0
for pid in $(tac "$f"); do
    running "$pid" || continue
    # One that ends between the check and the read (as the others go) leaves
    # nothing to read and nothing to stop; no word on standard error then.
    case "$(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline")" in
        *pipewire*|*wireplumber*|*dbus-run-session*|*dbus-daemon*) ;;
        *) continue ;;   # the PID was reused: not ours
    esac
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 60); do running "$pid" || break; sleep 0.05; done
    running "$pid" && kill -9 "$pid" 2>/dev/null
done
rm -f "$f"
