#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real player against a sound server that goes away and files that go
# bad, on a private display and a private sound server: it must keep its
# window, let the meter come to rest, say why in one line, and exit 0 at once
# when closed.
# Usage: [E2E_SERVER=pulse|pipewire] [E2E_DISPLAY=x11|wayland] program.sh CASE SPECTRUM MAKE_TONE
#        WRITE_HOSTILE_FILE
# (CASE: see the case_* functions; the settings are player-session.sh's)
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3; WRITE_HOSTILE_FILE=$4
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/../e2e/meter-check.py"
. "$here/../support/player-session.sh"

# player_up: the player runs and its main window is up.
player_up() { kill -0 "$app" 2>/dev/null && main_window >/dev/null; }

# one_line_naming TEXT: standard error is exactly one line and it holds TEXT,
# leaving out the traces a libFLAC built with them prints of itself when it
# finds the stream again after damage (Debian's 1.5.0, on its next release):
# they are the library's, not the player's.
one_line_naming() {
    local said
    said=$(grep -v -E '^(Rewinding, seeking (not )?necessary|Bitreader was [0-9]+ bytes short)$' "$st/err.txt")
    if [ -z "$said" ] || [ "$(wc -l <<<"$said")" -ne 1 ] || ! grep -qF -- "$1" <<<"$said"; then
        fail "standard error is not one line naming '$1'"
    fi
    echo "said: $said"
}

# --- cases -------------------------------------------------------------------

# The server killed mid-file: the window stays, the meter sinks to rest, one
# line says why, and closing is immediate.
case_server_killed() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 20 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    # Only what is said from here on is about the server (Qt itself may warn
    # once about the window as it maps it).
    local before; before=$(wc -l < "$st/err.txt")
    kill_server
    # Markers sink half a pixel a frame: about 4 s from the tone's height.
    expect_meter 10 --peaks on
    player_up || fail "the player or its window went away with the server"
    local said; said=$(tail -n +"$(( before + 1 ))" "$st/err.txt")
    [ -n "$said" ] || fail "nothing said about the lost server"
    [ "$(wc -l <<<"$said")" -eq 1 ] || fail "more than one line about the lost server"
    echo "said: $said"
    close_window
}

# The server frozen mid-file (SIGSTOP): nothing is heard, so the bars sink
# to rest; once it runs again (SIGCONT) the meter follows the tone again;
# nothing is said of a freeze that passes. Frozen, closing still ends the
# player at once.
case_server_stopped() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 20 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    freeze_server
    expect_meter 5 --bars-only
    player_up || fail "the player or its window went away"
    local pids; mapfile -t pids < <(server_pids)
    kill -CONT "${pids[@]}"; server=up
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    [ ! -s "$st/err.txt" ] || fail "a line about a freeze that passed: $(<"$st/err.txt")"
    freeze_server
    sleep 0.5
    close_window
}

# A FIFO with an audio name: start-up must not block on it (nobody writes).
case_fifo() {
    setup; mkfifo "$st/pipe.mp3"
    start_player "$st/pipe.mp3"
    expect_meter 3 --peaks on
    one_line_naming "pipe.mp3"
    close_window
}

# A name that would drive the terminal, named on the command line (no file
# has it): one line, the name escaped, not a byte of it raw.
case_control_name() {
    setup
    start_player "$st/"$'nope\n\e[31m\xc2\x9b\x85red.wav'
    expect_meter 3 --peaks on
    one_line_naming 'nope\n\x1b[31m\u009b\x85red.wav'
    ! LC_ALL=C grep -q $'[\e\x85\x9b]' "$st/err.txt" || fail "raw control bytes on standard error"
    close_window
}

# The file emptied while it plays: playback ends, the meter rests, the window
# stays, nothing is said twice, and closing is immediate.
case_truncated_while_playing() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 20 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    : > "$st/tone.wav"
    expect_meter 10 --peaks on
    player_up || fail "the player or its window went away"
    [ "$(wc -l < "$st/err.txt")" -le 1 ] || fail "more than one line about the file"
    close_window
}

# The file deleted while it plays: it plays on from the open file, then rests.
case_deleted_while_playing() {
    local tone_s=6
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" "$tone_s" 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    local lit_at; lit_at=$(now_ms)
    rm "$st/tone.wav"
    # Past what the player decodes ahead (1.25 s): it reads on in the deleted file.
    sleep 1.5
    expect_meter 1 --lit "$TONE_BAND:$TONE_SEGMENTS"
    # At rest once the tone has played out (at most tone_s after it was first
    # seen) and the markers have sunk (about 4 s at 25 frames a second); the
    # wait is bounded from there, with 10 s more for a loaded machine, whose
    # ticks come late.
    expect_meter $(( (lit_at + tone_s * 1000 - $(now_ms)) / 1000 + 4 + 10 )) --peaks on
    player_up || fail "the player or its window went away"
    [ ! -s "$st/err.txt" ] || fail "a complaint about a file that played"
    close_window
}

# A FLAC file with damaged frames in its middle: it plays to its end (2 s,
# the damaged frames as silence), one line says that frames were skipped, and
# the meter comes to rest.
case_damaged_flac() {
    setup; "$WRITE_HOSTILE_FILE" flac-damaged-middle.flac "$st/damaged.flac" || fail "no fixture"
    start_player "$st/damaged.flac"
    expect_meter 10 --peaks on
    player_up || fail "the player or its window went away"
    one_line_naming "damaged.flac: damaged frames were skipped"
    close_window
}

"case_$case_name"
echo "PASS: $case_name"
