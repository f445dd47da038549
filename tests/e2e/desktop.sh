#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tests of how the player meets the desktop: the desktop id on its
# windows. Same session as e2e.sh: a private Xvfb and PulseAudio.
# Usage: desktop.sh CASE SPECTRUM MAKE_TONE      (DESKTOP_ID in the environment)
# shellcheck disable=SC2119  # setup takes an optional mode
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
TONE_HZ=1894.921875   # FFT bin 88 at 44100 Hz: band 7
: "${DESKTOP_ID:?set DESKTOP_ID}"
. "$here/../support/player-session.sh"

# wm_class WINDOW: its WM_CLASS as xprop prints it: "instance", "class".
wm_class() { xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p'; }

# --- cases -------------------------------------------------------------------

# The dialog and the window carry the desktop id as their class, so the
# desktop matches them to the launcher and its icon.
case_desktop_id() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 2 0.5 || fail "no fixture"
    start_player
    local class; class=$(wm_class "$dlg")
    [ "$class" = "\"spectrum\", \"$DESKTOP_ID\"" ] || fail "dialog's WM_CLASS: $class"
    choose "$st/tone.wav"
    class=$(wm_class "$win")
    [ "$class" = "\"spectrum\", \"$DESKTOP_ID\"" ] || fail "window's WM_CLASS: $class"
    "$S/wm-delete.py" "$win" || fail "cannot send WM_DELETE_WINDOW"
    wait "$app"; local status=$?; app=
    [ "$status" -eq 0 ] || fail "exit status $status after close"
}

"case_$case_name"
echo "PASS: $case_name"
