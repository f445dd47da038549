#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end: the window's player keys, pressed as a person would, each
# checked on the sound server (the stream corked or playing) and on the
# window's frames (the meter at rest, or lit in the band of the tone at the
# place heard). The file is 12 s of a tone in band 7, then 12 s of one in
# band 3, so the band lit tells which half is heard.
# Usage: player-keys.sh CASE SPECTRUM MAKE_TONE
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3   # SPECTRUM and CHECK are read by player-session.sh
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
. "$here/../support/player-session.sh"

# FFT bin 20 at 44100 Hz / 2048: band 3 (bins 17-25), alone.
SECOND_HZ=430.6640625 SECOND_BAND=3

# two_tones OUT: the fixture, as 16-bit stereo WAV.
two_tones() {
    "$MAKE_TONE" "$st/a.wav" "$TONE_HZ" 12 0.5 && "$MAKE_TONE" "$st/b.wav" "$SECOND_HZ" 12 0.5 &&
        /usr/bin/python3 - "$st/a.wav" "$st/b.wav" "$1" <<'PY'
import sys, wave
with wave.open(sys.argv[1]) as a, wave.open(sys.argv[2]) as b, wave.open(sys.argv[3], "wb") as out:
    out.setparams(a.getparams())
    out.writeframes(a.readframes(a.getnframes()) + b.readframes(b.getnframes()))
PY
}

corked() { pactl list sink-inputs 2>/dev/null | grep -q "Corked: $1"; }

focus_window() {
    if [ "$E2E_DISPLAY" = x11 ]; then xdotool windowfocus --sync "$win" || fail "cannot focus the window"
    else swaymsg "[con_id=$win] focus" >/dev/null || fail "sway cannot focus the window"; fi
}

# key KEY CHECK...: press KEY in the window, then CHECK (a command) must hold
# within 3 s.
key() {
    local k=$1; shift
    focus_window; press "$k"
    wait_for 3000 "$@" || fail "after $k: $* never held"
}

first_half() { expect_meter 3 --lit "$TONE_BAND:$TONE_SEGMENTS" --others any --peaks any; }
second_half() { expect_meter 3 --lit "$SECOND_BAND:$TONE_SEGMENTS" --others any --peaks any; }
at_rest() { expect_meter 5 --peaks on; }

case_keys() {
    setup; two_tones "$st/two.wav" || fail "no fixture"
    start_player "$st/two.wav"
    first_half
    # Space pauses: corked on the server, the meter sinks to rest; again, it
    # plays on from the same place.
    local t0; t0=$(now_ms)
    key space corked yes
    echo "space to corked: $(( $(now_ms) - t0 )) ms"
    at_rest
    key space corked no
    first_half
    # Right twice (10 s) reaches the second tone, Left twice comes back, so
    # does Home.
    key Right corked no; key Right corked no
    second_half
    key Left corked no; key Left corked no
    first_half
    key Right corked no; key Right corked no
    second_half
    key Home corked no
    first_half
    # Shift+Right (30 s) goes past the end: the file plays out, the meter
    # rests; Space then plays it again from the start.
    key shift+Right corked yes
    at_rest
    key space corked no
    first_half
    # Ctrl+O shows the dialog; cancelled, the file plays on.
    focus_window; press ctrl+o
    if [ "$E2E_DISPLAY" = x11 ]; then
        dlg=$("$S/wait-window.sh" '^Open$' 30 "$app") || fail "no file dialog after Ctrl+O"
        xdotool windowfocus --sync "$dlg" || fail "cannot focus the dialog"
    else
        wait_for 30000 sway_window Open >/dev/null || fail "no file dialog after Ctrl+O"
    fi
    press Escape
    first_half
    [ "$(sink_inputs)" -eq 1 ] || fail "not one stream on the server after the dialog"
    [ ! -s "$st/err.txt" ] || fail "the player said something"
    close_window
}

"case_$case_name"
echo "PASS: $case_name"
