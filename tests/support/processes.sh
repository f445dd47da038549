# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Process helpers for the test support scripts; source it, do not run it.

# running PID: true while PID runs; a zombie (exited, not yet reaped by whoever
# adopted it) counts as gone.
running() {
    local s
    s=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$s" ] && [ "$s" != Z ] && [ "$s" != X ]
}

# stop_pidfile FILE NAME: stop the process whose PID is in FILE, but only if its
# command line still contains NAME (guards against a reused PID); TERM, wait up
# to 3 s, then KILL. Removes FILE.
stop_pidfile() {
    local file=$1 name=$2 pid
    [ -s "$file" ] || return 0
    pid=$(cat "$file")
    if running "$pid" && tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline" | grep -q -- "$name"; then
        kill "$pid" 2>/dev/null
        for _ in $(seq 1 60); do running "$pid" || break; sleep 0.05; done
        if running "$pid"; then
            echo "$name ($pid) ignored TERM; sending KILL" >&2
            kill -9 "$pid" 2>/dev/null
        fi
    fi
    rm -f "$file"
}
