#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end: the player on a display scaled by SCALE (QT_SCALE_FACTOR), a
# tone playing, then played out. Every screenshot must hold the meter's frame
# exactly, each pixel a block of whole device pixels, with nothing stale and
# nothing missing.
# Usage: scaled.sh SCALE SPECTRUM MAKE_TONE
set -u
scale=$1; SPECTRUM=$2; MAKE_TONE=$3   # SPECTRUM and CHECK are read by player-session.sh
case_name=scaled_$scale
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/scaled-frame.py"
. "$here/../support/player-session.sh"

# shellcheck disable=SC2119 # (setup takes "no-server" or nothing)
setup
export QT_SCALE_FACTOR=$scale
# Fresh memory filled with grey (0xAA): a device pixel nobody paints then shows
# as a stray pixel every time, not only when the heap happens to hold a picture.
export MALLOC_PERTURB_=85
# Long enough for several screenshots to land between the onset's splash and
# the end's: under heavy load one screenshot and its check take up to 3 s.
"$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 6 0.5 || fail "no fixture"
start_player "$st/tone.wav"
# While the tone plays its band is lit up into the red, every other band at rest.
expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
# After it has played out every bar is back at rest: no block of the tone left.
# Polled, not slept: the bars rest no sooner than the tone's 6 s have played,
# and their fall (under a second) takes longer on a loaded machine, whose
# ticks come late, so the wait is bounded with room to spare.
expect_meter 16 --bars-only
close_window
echo "PASS: $case_name"
