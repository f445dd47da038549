#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the player says on standard error: one line per failure, however many
# calls meet it afterwards (the FFT request every 40 ms, the stream's
# creation, closing), and nothing at all when nothing failed.
# Usage: messages.sh CASE SPECTRUM MAKE_TONE
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
. "$here/../support/player-session.sh"

# said LINES: standard error holds exactly that many lines.
said() {
    local lines n=0; lines=$(<"$st/err.txt")
    [ -z "$lines" ] || n=$(wc -l <<<"$lines")
    [ "$n" -eq "$1" ] || fail "standard error is not $1 line(s)"
    [ -z "$lines" ] || echo "said: $lines"
}

# ended: the player has ended with status 0.
ended() {
    wait "$app"; local status=$?; app=
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# --- cases -------------------------------------------------------------------

# No sound server: one line, from the start, however long the meter runs and
# also after the window is closed.
case_no_server() {
    setup no-server; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 2 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 3 --peaks on
    sleep 1   # 25 more ticks, each asking for the FFT
    said 1
    close_window; said 1
}

# The dialog cancelled: the stream is still asked for, with an empty name,
# and nothing is said about it; with no server, only that is said.
case_cancel() {
    setup; start_player
    press Escape
    ended; said 0
}

case_cancel_no_server() {
    setup no-server; start_player
    press Escape
    ended; said 1
}

"case_$case_name"
echo "PASS: $case_name"
