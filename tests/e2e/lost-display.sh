#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The display server goes away under the player (it died, the user logged
# out): the X server, or the Wayland compositor, while the meter plays and
# while the file dialog is up. The player must end with status 1 within a
# second, with the toolkit's one line about the lost connection and nothing
# beside it, and its stream must be gone from the sound server. Under the
# sanitizers the run must also be clean. The same for the window alone,
# destroyed from outside (X11), with the player's own line about it.
# Usage: lost-display.sh CASE SPECTRUM MAKE_TONE   (E2E_DISPLAY, E2E_SERVER: see player-session.sh)
# shellcheck disable=SC2119  # setup takes an optional mode
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
. "$here/../support/player-session.sh"

# display_dies: kill the display server at once; the player must have ended
# within a second, with status 1, one line naming the lost connection, and
# left no stream on the sound server.
display_dies() {
    # Only what is said from here on is about the lost display (Qt itself
    # may warn once about a window as it maps it).
    local before; before=$(wc -l < "$st/err.txt")
    local t0; t0=$(now_ms)
    if [ "$E2E_DISPLAY" = x11 ]; then kill -KILL "$(cat "$st/xvfb.pid")"
    else kill -KILL "$(cat "$st/sway.pid")"; fi
    wait_exit $(( 1000 + exit_scan_ms ))  # the sanitizer's leak scan aside
    echo "ended in $(( $(now_ms) - t0 )) ms with status $status"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    local said; said=$(tail -n +"$(( before + 1 ))" "$st/err.txt")
    if [ -z "$said" ] || [ "$(wc -l <<<"$said")" -ne 1 ] || ! grep -qi 'connection' <<<"$said"; then
        fail "standard error is not one line about the lost connection"
    fi
    echo "said: $said"
    wait_for 1000 no_stream || fail "a stream is left on the sound server"
}

# --- cases -------------------------------------------------------------------

case_while_playing() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 10 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    [ "$(sink_inputs)" -eq 1 ] || fail "no stream on the server while playing"
    display_dies
}

case_window_destroyed() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 10 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    local before; before=$(wc -l < "$st/err.txt")
    local t0; t0=$(now_ms)
    xdotool windowclose "$win" || fail "cannot destroy the window"
    wait_exit $(( 1000 + exit_scan_ms ))
    echo "ended in $(( $(now_ms) - t0 )) ms with status $status"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    local said; said=$(tail -n +"$(( before + 1 ))" "$st/err.txt")
    if [ "$(wc -l <<<"$said")" -ne 1 ] || ! grep -q 'window was destroyed' <<<"$said"; then
        fail "standard error is not one line about the destroyed window: $said"
    fi
    echo "said: $said"
    wait_for 1000 no_stream || fail "a stream is left on the sound server"
}

case_in_the_dialog() {
    setup; start_player
    display_dies
}

"case_$case_name"
echo "PASS: $case_name"
