#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end: the window's player keys, pressed as a person would, and the
# desktop's media controls (MPRIS2 on the session's own bus), each checked on
# the sound server (the stream corked or playing) and on the
# window's frames (the meter at rest, or lit in the band of the tone at the
# place heard). The file is 12 s of a tone in band 7, then 12 s of one in
# band 3, so the band lit tells which half is heard.
# Usage: player-controls.sh CASE SPECTRUM MAKE_TONE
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

# seek_key KEY ahead|back: press KEY in the window; within 3 s the position
# the player reports (its media controls) must be at least 3 s ahead of, or
# behind, where playing on alone could have taken it, however long the calls
# take: the key had its effect before the next one is pressed.
seek_key() {
    local k=$1 way=$2 t0 from t1
    t0=$(now_ms); from=$(position_ms); t1=$(now_ms)
    [ -n "$from" ] || fail "no position before $k"
    focus_window; press "$k"
    wait_for 3000 seeked "$way" "$from" "$t0" "$t1" || fail "after $k: the position did not go $way"
}
# seeked ahead|back FROM_MS T0 T1: the position is 3 s or more past (or short
# of) FROM_MS, read between T0 and T1, plus the time since.
seeked() {
    local before after at
    before=$(now_ms); at=$(position_ms); after=$(now_ms)
    [ -n "$at" ] || return 1
    if [ "$1" = ahead ]; then [ $(( at - $2 - (after - $3) )) -ge 3000 ]
    else [ $(( at - $2 - (before - $4) )) -le -3000 ]; fi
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
    seek_key Right ahead; seek_key Right ahead
    second_half
    seek_key Left back; seek_key Left back
    first_half
    seek_key Right ahead; seek_key Right ahead
    second_half
    seek_key Home back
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

# mpris METHOD|get PROPERTY [ARGS...]: a call on the player's bus name.
mpris() {
    local dest=org.mpris.MediaPlayer2.spectrum path=/org/mpris/MediaPlayer2
    if [ "$1" = get ]; then
        gdbus call --session --dest "$dest" --object-path "$path" \
            --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$2"
    else
        local method=$1; shift
        gdbus call --session --dest "$dest" --object-path "$path" \
            --method "org.mpris.MediaPlayer2.Player.$method" "$@"
    fi
}
# position_s, position_ms: Position, in whole seconds or milliseconds.
position_us() { mpris get Position | sed -n 's/^(<int64 \([0-9]*\)>,)$/\1/p'; }
position_s() { position_us | awk '{ print int($1 / 1000000) }'; }
position_ms() { position_us | awk '{ print int($1 / 1000) }'; }
status_is() { mpris get PlaybackStatus | grep -q "'$1'"; }
bus_has() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames | grep -qF "'$1'"
}

case_mpris() {
    setup; two_tones "$st/two.wav" || fail "no fixture"
    start_player "$st/two.wav"
    first_half
    gdbus monitor --session --dest org.mpris.MediaPlayer2.spectrum > "$st/monitor.txt" 2>&1 &
    local monitor=$!
    sleep 0.2  # the monitor has subscribed
    local t0; t0=$(now_ms)
    mpris PlayPause > /dev/null || fail "PlayPause refused"
    wait_for 1000 corked yes || fail "PlayPause did not cork the stream"
    echo "PlayPause to corked: $(( $(now_ms) - t0 )) ms"
    status_is Paused || fail "not Paused: $(mpris get PlaybackStatus)"
    at_rest
    mpris PlayPause > /dev/null || fail "PlayPause refused"
    wait_for 1000 corked no || fail "PlayPause did not uncork the stream"
    status_is Playing || fail "not Playing: $(mpris get PlaybackStatus)"
    first_half
    # SetPosition to 15 s: the second tone, and the position the server's clock gives.
    mpris SetPosition /io/github/spectrum_meter/Spectrum/Track/1 15000000 > /dev/null ||
        fail "SetPosition refused"
    second_half
    local at; at=$(position_s)
    if [ "${at:-0}" -lt 15 ] || [ "${at:-0}" -gt 19 ]; then
        fail "Position $at s after SetPosition 15 s"
    fi
    mpris Seek -- -10000000 > /dev/null || fail "Seek refused"
    first_half
    kill "$monitor"; wait "$monitor" 2>/dev/null
    local signal
    for signal in "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'PlaybackStatus': <'Paused'>}" \
                  "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'PlaybackStatus': <'Playing'>}" \
                  "Player.Seeked (int64 15"; do
        grep -qF "$signal" "$st/monitor.txt" || fail "no $signal: $(cat "$st/monitor.txt")"
    done
    # A second player takes the name with its own instance.
    "$SPECTRUM" -- "$st/two.wav" > "$st/out2.txt" 2> "$st/err2.txt" &
    local second=$!
    wait_for 10000 bus_has "org.mpris.MediaPlayer2.spectrum.instance$second" ||
        { kill "$second"; fail "no instance name for the second player"; }
    gdbus call --session --dest "org.mpris.MediaPlayer2.spectrum.instance$second" \
        --object-path /org/mpris/MediaPlayer2 --method org.mpris.MediaPlayer2.Quit > /dev/null ||
        { kill "$second"; fail "the second player refused Quit"; }
    wait "$second" || fail "the second player ended with status $?"
    bus_has "org.mpris.MediaPlayer2.spectrum.instance$second" && fail "its name stayed on the bus"
    local meta; meta=$(mpris get Metadata)
    grep -q "'xesam:title': <'two.wav'>" <<<"$meta" || fail "Metadata: $meta"
    grep -q "'mpris:length': <int64 24000000>" <<<"$meta" || fail "Metadata: $meta"
    grep -q "'xesam:url': <'file://$st/two.wav'>" <<<"$meta" || fail "Metadata: $meta"
    # Quit ends the player as closing its window does.
    t0=$(now_ms)
    gdbus call --session --dest org.mpris.MediaPlayer2.spectrum --object-path /org/mpris/MediaPlayer2 \
        --method org.mpris.MediaPlayer2.Quit > /dev/null || fail "Quit refused"
    wait_exit $(( 3000 + exit_scan_ms ))
    [ "$status" -eq 0 ] || fail "exit status $status after Quit"
}

# The Metadata of tagged files (ID3v2, Vorbis comments in FLAC and Opus),
# as the window's tooltip says them too; a file opened by OpenUri replaces
# the one playing, and PropertiesChanged tells the desktop.
case_metadata() {
    setup
    # The MP3 writer takes its tags in Latin-1.
    "$MAKE_TONE" "$st/tagged.mp3" "$TONE_HZ" 6 0.5 "Caf$(printf '\351')" "The Band" "Live" ||
        fail "no MP3 fixture"
    "$MAKE_TONE" "$st/tagged.flac" "$TONE_HZ" 6 0.5 "Tön" "Ærø" "音楽" || fail "no FLAC fixture"
    "$MAKE_TONE" "$st/tagged.opus" "$TONE_HZ" 6 0.5 "Opus Title" "Someone" "Album" ||
        fail "no Opus fixture"
    gdbus monitor --session --dest org.mpris.MediaPlayer2.spectrum > "$st/monitor.txt" 2>&1 &
    local monitor=$!
    start_player "$st/tagged.mp3"
    first_half
    expect_metadata "Café" "The Band" "Live" 6000000 tagged.mp3
    local uri
    for uri in tagged.flac:Tön:Ærø:音楽 tagged.opus:"Opus Title":Someone:Album; do
        IFS=: read -r file title artist album <<<"$uri"
        mpris OpenUri "file://$st/$file" > /dev/null || fail "OpenUri refused"
        wait_for 3000 metadata_says "'xesam:title': <'$title'>" || fail "no new Metadata for $file"
        expect_metadata "$title" "$artist" "$album" 6000000 "$file"
        first_half
    done
    kill "$monitor"; wait "$monitor" 2>/dev/null
    grep -q "PropertiesChanged.*'xesam:title': <'Opus Title'>" "$st/monitor.txt" ||
        fail "no PropertiesChanged with the new Metadata: $(cat "$st/monitor.txt")"
    [ "$(sink_inputs)" -eq 1 ] || fail "not one stream on the server"
    close_window
}

metadata_says() { mpris get Metadata | grep -qF "$1"; }

# expect_metadata TITLE ARTIST ALBUM LENGTH_US FILE
expect_metadata() {
    local meta; meta=$(mpris get Metadata)
    local want
    for want in "'xesam:title': <'$1'>" "'xesam:artist': <['$2']>" "'xesam:album': <'$3'>" \
                "'mpris:length': <int64 $4>" "'xesam:url': <'file://$st/$5'>" \
                "'mpris:trackid': <objectpath '/io/github/spectrum_meter/Spectrum/Track/"; do
        grep -qF "$want" <<<"$meta" || fail "Metadata lacks $want: $meta"
    done
}

# A drag and drop onto the window under X11, from an XDND source of the
# test's own: the first local file dropped plays at once; a web address is
# refused, and the file plays on; an unplayable file leaves the meter at rest.
case_drop() {
    x11_only; setup; two_tones "$st/two.wav" || fail "no fixture"
    "$MAKE_TONE" "$st/dropped one.wav" "$SECOND_HZ" 6 0.5 || fail "no fixture"
    start_player "$st/two.wav"
    first_half
    local said
    said=$("$S/xdnd-drop.py" "$win" "file://$st/dropped%20one.wav" "file://$st/two.wav") ||
        fail "the drop of two files was not taken: $said"
    second_half
    metadata_says "'xesam:title': <'dropped one.wav'>" || fail "not the first file dropped"
    said=$("$S/xdnd-drop.py" "$win" "https://example.org/song.mp3")
    [ "$said" = refused ] || fail "a web address was not refused: $said"
    second_half
    [ "$(sink_inputs)" -eq 1 ] || fail "not one stream on the server"
    [ ! -s "$st/err.txt" ] || fail "the player said something"
    # A file that cannot be played: the meter rests, one line says why.
    printf 'RIFF this is not audio at all\n' > "$st/broken.wav"
    said=$("$S/xdnd-drop.py" "$win" "file://$st/broken.wav") || fail "the drop was not taken: $said"
    at_rest
    [ "$(wc -l < "$st/err.txt")" -eq 1 ] || fail "not one line about the unplayable file"
    grep -q 'broken.wav' "$st/err.txt" || fail "the line does not name the unplayable file"
    close_window
}

# No session bus: the player plays as before, with one line that says so.
case_no_bus() {
    setup; two_tones "$st/two.wav" || fail "no fixture"
    unset DBUS_SESSION_BUS_ADDRESS
    start_player "$st/two.wav"
    first_half
    [ "$(cat "$st/err.txt")" = "spectrum: media controls are off: no session bus" ] ||
        fail "not the one line about the media controls"
    close_window
}

"case_$case_name"
echo "PASS: $case_name"
