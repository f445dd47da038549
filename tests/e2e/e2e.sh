#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tests of the player: the built program on a private Xvfb and a
# private PulseAudio null sink, driven as a person would (the file dialog,
# clicks, the close button), checked through screenshots, the sink's monitor
# and the exit status.
# Usage: e2e.sh CASE SPECTRUM MAKE_TONE      (CASE: see the case_* functions)
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
TONE_HZ=1894.921875   # FFT bin 88 at 44100 Hz / 2048: the middle of band 7 (bins 75-100)
TONE_BAND=7
# A 0.5 tone gives a level of about 50 pixels: 26 segments, up into the red.
TONE_SEGMENTS=21
. "$here/../support/player-session.sh"

record() {
    parec -d e2e.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 \
        > "$st/rec.raw" &
    rec=$!
}

# wait_exit TIMEOUT_MS: the player has ended within the time; its status is in $status.
wait_exit() {
    local end=$(( $(now_ms) + $1 ))
    while kill -0 "$app" 2>/dev/null; do
        [ "$(now_ms)" -lt "$end" ] || fail "player still running after $1 ms"
        sleep 0.01
    done
    wait "$app"; status=$?; app=
}

sink_inputs() { pactl list short sink-inputs 2>/dev/null | wc -l; }

# close_window: the close button; the player must exit with status 0 and its
# stream leave the server within a second.
close_window() {
    local t0; t0=$(now_ms)
    "$S/wm-delete.py" "$win" || fail "cannot send WM_DELETE_WINDOW"
    wait_exit 1000
    [ "$status" -eq 0 ] || fail "exit status $status after close"
    if [ -z "${PULSE_SERVER##unix:"$st"/pulse/*}" ]; then
        while [ "$(sink_inputs)" -ne 0 ]; do
            [ $(( $(now_ms) - t0 )) -lt 1000 ] || fail "stream still on the server 1 s after close"
            sleep 0.01
        done
    fi
    echo "closed in $(( $(now_ms) - t0 )) ms"
}

stop_recording() { kill "$rec"; wait "$rec" 2>/dev/null; rec=; }

# expect_tone: the recording holds the test tone at the level it was written.
expect_tone() {
    local line; line=$("$S/tone-check.py" "$st/rec.raw") || fail "nothing recorded: $line"
    echo "recorded: $line"
    /usr/bin/python3 - "$line" "$TONE_HZ" <<'PY' || fail "wrong sound: $line"
import sys
v = dict(kv.split("=") for kv in sys.argv[1].split())
ok = abs(float(v["peak_hz"]) - float(sys.argv[2])) < 5 and 0.30 < float(v["rms"]) < 0.40 \
     and float(v["sound_seconds"]) > 0.25
sys.exit(0 if ok else 1)
PY
}

expect_silence() {
    local line; line=$("$S/tone-check.py" "$st/rec.raw") && fail "the sink got sound: $line"
    echo "recorded: $line"
}

# --- cases -------------------------------------------------------------------

# A WAV tone chosen by typing its path: heard on the sink, shown in its band
# in the three colours, other bands at rest, in a fixed-size tool window.
case_tone_wav() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 4 0.5 || fail "no fixture"
    record; start_player; choose "$st/tone.wav"
    local info; info=$(xwininfo -id "$win")
    { grep -q 'Width: 186$' <<<"$info" && grep -q 'Height: 99$' <<<"$info"; } ||
        fail "client area is not 186x99: $info"
    local props; props=$(xprop -id "$win" WM_NAME _NET_WM_WINDOW_TYPE WM_NORMAL_HINTS)
    grep -q 'WM_NAME(.*) = "Spectrum"' <<<"$props" || fail "caption: $props"
    grep -q '_NET_WM_WINDOW_TYPE_UTILITY' <<<"$props" || fail "not a tool window: $props"
    { grep -q 'minimum size: 186 by 99' <<<"$props" &&
        grep -q 'maximum size: 186 by 99' <<<"$props"; } ||
        fail "not of fixed size: $props"
    xprop -id "$win" _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL) = ' || fail "the window has no icon"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    # E2E_SCREENSHOT=FILE.png keeps the checked screenshot (the README's picture).
    [ -z "${E2E_SCREENSHOT:-}" ] || cp "$st/shot.png" "$E2E_SCREENSHOT"
    [ "$(sink_inputs)" -ge 1 ] || fail "no stream on the server while playing"
    close_window
    stop_recording; expect_tone
}

# A lower-case .mp3, chosen while the preselected "MP3" (*.MP3) filter is on.
case_mp3_lowercase() {
    setup; "$MAKE_TONE" "$st/song.mp3" "$TONE_HZ" 3 0.5 || fail "no fixture"
    record; start_player; choose "$st/song.mp3"
    # Coding noise lifts other bands a little; the tone's band must stand out.
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS" --others any --peaks any
    # Let it be heard a while: the meter shows the tone as soon as the first
    # block of it is heard, and closing drops what the server still buffers.
    sleep 0.5
    close_window
    stop_recording; expect_tone
}

# A name with UTF-8, spaces and a quote reaches the library as its bytes on disk.
case_odd_name() {
    setup; local name="$st/Tön – 'live' take 2.wav"
    "$MAKE_TONE" "$name" "$TONE_HZ" 3 0.5 || fail "no fixture"
    start_player; choose "$name" 60
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    close_window
}

# A click on the meter hides the peak markers, a second one shows them again.
case_click() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 6 0.5 || fail "no fixture"
    start_player; choose "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS" --peaks on
    xdotool mousemove --window "$win" 90 50 click 1
    expect_meter 2 --lit "$TONE_BAND:$TONE_SEGMENTS" --peaks off
    xdotool mousemove --window "$win" 90 50 click 1
    expect_meter 2 --lit "$TONE_BAND:$TONE_SEGMENTS" --peaks on
    close_window
}

# Escape in the dialog: the window never appears, nothing is played, status 0.
case_cancel() {
    setup; record; start_player
    xdotool key Escape
    local end=$(( $(now_ms) + 5000 ))
    while kill -0 "$app" 2>/dev/null; do
        main_window >/dev/null && fail "the window appeared after cancel"
        [ "$(now_ms)" -lt "$end" ] || fail "player still running 5 s after cancel"
        sleep 0.01
    done
    wait "$app"; status=$?; app=
    [ "$status" -eq 0 ] || fail "exit status $status after cancel"
    sleep 0.3   # let the monitor deliver whatever reached the sink
    stop_recording; expect_silence
}

# A file that cannot be played: the window with the resting meter, one line why.
case_unplayable() {
    setup; printf 'RIFF this is not audio at all\n' > "$st/broken.wav"
    start_player; choose "$st/broken.wav"
    expect_meter 3 --peaks on
    grep -q 'broken.wav' "$st/err.txt" || fail "no line naming the file on standard error"
    close_window
}

# No sound server at all: the window with the resting meter, status 0.
case_no_server() {
    setup no-server; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 2 0.5 || fail "no fixture"
    start_player; choose "$st/tone.wav"
    expect_meter 3 --peaks on
    close_window
}

# Played to the end: the window stays and the bars sink back to rest.
case_played_out() {
    setup; "$MAKE_TONE" "$st/short.wav" "$TONE_HZ" 0.5 0.5 || fail "no fixture"
    start_player; choose "$st/short.wav"
    expect_meter 5 --bars-only
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "the player ended after the file"
    main_window >/dev/null || fail "the window went away after the file"
    expect_meter 2 --bars-only
    close_window
}

"case_$case_name"
echo "PASS: $case_name"
