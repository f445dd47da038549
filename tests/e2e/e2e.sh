#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tests of the player: the built program on a private display and a
# private sound server's null sink, driven as a person would (a file named on
# the command line or chosen in the file dialog, clicks, the close button),
# checked through screenshots, the sink's monitor, the server's stream list and
# the exit status.
# Usage: [E2E_SERVER=pulse|pipewire] [E2E_DISPLAY=x11|wayland] \
#        e2e.sh CASE SPECTRUM MAKE_TONE SPECTRUM_RENDER
# (CASE: see the case_* functions; the settings are player-session.sh's)
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3; RENDER=$4
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
: "${DESKTOP_ID:?set DESKTOP_ID}"   # the Wayland app id and the stream's icon name
. "$here/../support/player-session.sh"

# x11_only: clicks need a pointer, which the headless Wayland compositor lacks.
x11_only() { [ "$E2E_DISPLAY" = x11 ] || fail "$case_name runs under X11 only"; }

# expect_tool_window: the main window is a fixed-size 186x99 tool window
# captioned "Spectrum" (main_window matched the caption exactly).
expect_tool_window() {
    if [ "$E2E_DISPLAY" = wayland ]; then
        local id x y w h type app_id
        read -r id x y w h type app_id < <(sway_window Spectrum) || fail "the window went away"
        [ "${w}x$h" = 186x99 ] || fail "window is ${w}x$h, not 186x99"
        # sway floats a window whose least and greatest sizes are the same.
        [ "$type" = floating_con ] || fail "not of fixed size: sway made it a $type"
        [ "$app_id" = "$DESKTOP_ID" ] || fail "app id is '$app_id', not $DESKTOP_ID"
        return
    fi
    local info; info=$(xwininfo -id "$win")
    if ! grep -q 'Width: 186$' <<<"$info" || ! grep -q 'Height: 99$' <<<"$info"; then
        fail "client area is not 186x99: $info"
    fi
    local props; props=$(xprop -id "$win" WM_NAME _NET_WM_WINDOW_TYPE WM_NORMAL_HINTS)
    grep -q 'WM_NAME(.*) = "Spectrum"' <<<"$props" || fail "caption: $props"
    grep -q '_NET_WM_WINDOW_TYPE_UTILITY' <<<"$props" || fail "not a tool window: $props"
    if ! grep -q 'minimum size: 186 by 99' <<<"$props" ||
       ! grep -q 'maximum size: 186 by 99' <<<"$props"; then
        fail "not of fixed size: $props"
    fi
    xprop -id "$win" _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL) = ' || fail "the window has no icon"
}

# --- cases -------------------------------------------------------------------

# A WAV tone named on the command line: heard on the sink, shown in its band
# in the three colours, other bands at rest, in a fixed-size tool window; once
# the markers of the onset have settled, the window shows exactly the frame the
# renderer draws for the steady tone.
case_tone_wav() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 4 0.5 || fail "no fixture"
    "$RENDER" "$st/tone.wav" --frames "$st/frames" --seconds 2 > /dev/null || fail "no frames"
    record; start_player "$st/tone.wav"
    expect_tool_window
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS" --equals "$st/frames/frame_00050.png"
    # E2E_SCREENSHOT=FILE.png keeps the checked screenshot (the README's picture).
    [ -z "${E2E_SCREENSHOT:-}" ] || cp "$st/shot.png" "$E2E_SCREENSHOT"
    expect_stream tone.wav
    wait_for 3000 heard 0.3 || fail "the tone was not heard on the monitor"
    close_window
    stop_recording; expect_tone "$TONE_HZ"
}

# A lower-case .mp3, chosen while the preselected "MP3" (*.MP3) filter is on.
case_mp3_lowercase() {
    setup; "$MAKE_TONE" "$st/song.mp3" "$TONE_HZ" 3 0.5 || fail "no fixture"
    record; start_player; choose song.mp3
    # Coding noise lifts other bands a little; the tone's band must stand out.
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS" --others any --peaks any
    # Let it be heard a while: the meter shows the tone as soon as the first
    # block of it is heard, and closing drops what the server still buffers.
    wait_for 3000 heard 0.3 || fail "the tone was not heard on the monitor"
    close_window
    stop_recording; expect_tone "$TONE_HZ"
}

# A name with UTF-8, spaces and a quote, typed into the widget dialog, reaches
# the library as its bytes on disk, and the server as the stream's name.
case_odd_name() {
    setup; local name="Tön – 'live' take 2.wav"
    "$MAKE_TONE" "$st/$name" "$TONE_HZ" 3 0.5 || fail "no fixture"
    keymap_for "$name"; start_player; choose "$name"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    expect_stream "$name"
    close_window
}

# A file named on the command line plays at once, without the dialog, though
# its name has spaces, letters beyond ASCII and a leading dash (given after --).
case_command_line() {
    setup; local name="-Tön Ærø – take 2.wav"
    "$MAKE_TONE" "$st/$name" "$TONE_HZ" 4 0.5 || fail "no fixture"
    cd "$st" || fail "no state directory"
    record; start_player "$name"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    expect_stream "$name"
    wait_for 3000 heard 0.3 || fail "the tone was not heard on the monitor"
    [ ! -s "$st/err.txt" ] || fail "the player said something"
    close_window
    stop_recording; expect_tone "$TONE_HZ"
}

# The desktop's standard Quit and Close keys close the window as its close
# button does: the stream leaves the server, status 0.
case_close_keys() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 6 0.5 || fail "no fixture"
    local key
    for key in ctrl+q ctrl+w; do
        start_player "$st/tone.wav"
        expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
        close_window 1000 "$key"
    done
}

# A click on the meter hides the peak markers, a second one shows them again.
case_click() {
    x11_only; setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 6 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS" --peaks on
    xdotool mousemove --window "$win" 90 50 click 1
    expect_meter 2 --lit "$TONE_BAND:$TONE_SEGMENTS" --peaks off
    xdotool mousemove --window "$win" 90 50 click 1
    expect_meter 2 --lit "$TONE_BAND:$TONE_SEGMENTS" --peaks on
    close_window
}

# Escape in the dialog: the window never appears, nothing is played, status 0.
case_cancel() {
    x11_only; setup; record; start_player
    press Escape
    local end=$(( $(now_ms) + 5000 ))
    while kill -0 "$app" 2>/dev/null; do
        main_window >/dev/null && fail "the window appeared after cancel"
        [ "$(now_ms)" -lt "$end" ] || fail "player still running 5 s after cancel"
        sleep 0.01
    done
    wait "$app"; status=$?; app=
    [ "$status" -eq 0 ] || fail "exit status $status after cancel"
    # Let the monitor deliver whatever reached the sink: 0.3 s more of recording.
    wait_for 3000 recorded_more "$(stat -c %s "$st/rec.raw")" 300 ||
        fail "the monitor delivers nothing"
    stop_recording; expect_silence
}

# A file that cannot be played: the window with the resting meter, one line why.
case_unplayable() {
    setup; printf 'RIFF this is not audio at all\n' > "$st/broken.wav"
    start_player "$st/broken.wav"
    expect_meter 3 --peaks on
    grep -q 'broken.wav' "$st/err.txt" || fail "no line naming the file on standard error"
    close_window
}

# No sound server at all: the window with the resting meter, status 0.
case_no_server() {
    setup no-server; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 2 0.5 || fail "no fixture"
    start_player "$st/tone.wav"
    expect_meter 3 --peaks on
    close_window
}

# Played to the end: the window stays and the bars sink back to rest.
case_played_out() {
    setup; "$MAKE_TONE" "$st/short.wav" "$TONE_HZ" 0.5 0.5 || fail "no fixture"
    start_player "$st/short.wav"
    expect_meter 5 --bars-only
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "the player ended after the file"
    main_window >/dev/null || fail "the window went away after the file"
    expect_meter 2 --bars-only
    close_window
}

# hide_for: the main window leaves the screen for a while and comes back:
# unmapped and mapped again under X11, as a window manager does when it
# minimises and restores it (with E2E_MINIMISE=1, a window manager does it);
# put in sway's scratchpad and shown again under Wayland; or, with
# E2E_COVER=1 (X11), left mapped under another window. It stays hidden until
# the player's main thread has woken at most 4 times in half a second (at
# each tick it would be 12), or for 4 s; sets hidden_wakeups to that count.
# Under X11 the toolkit is told at once that the window is hidden; under
# Wayland it learns it from a frame callback left unanswered, which the
# player asks for at most every two seconds.
hide_for() {
    local cover=''
    if [ -n "${E2E_COVER:-}" ]; then
        "$here/cover.py" "$win" 10 > "$st/cover.txt" & cover=$!
        wait_for 5000 grep -q '^covered$' "$st/cover.txt" || fail "cannot cover the window"
    else
        hide_window
    fi
    local end=$(( $(now_ms) + 4000 )) before
    while :; do
        before=$(main_thread_wakeups); sleep 0.5
        hidden_wakeups=$(( $(main_thread_wakeups) - before ))
        if [ "$hidden_wakeups" -le 4 ] || [ "$(now_ms)" -ge "$end" ]; then break; fi
    done
    # Its connection closed, the X server takes the cover away.
    if [ -n "$cover" ]; then kill "$cover"; wait "$cover" 2>/dev/null; else show_window; fi
}
main_thread_wakeups() { sed -n 's/^voluntary_ctxt_switches:\s*//p' "/proc/$app/task/$app/status"; }
iconic() { xprop -id "$win" WM_STATE | grep -q 'window state: Iconic'; }
hide_window() {
    if [ -n "${E2E_MINIMISE:-}" ]; then
        xdotool windowminimize --sync "$win" || fail "cannot minimise the window"
        # --sync waits for the unmap; the window manager sets WM_STATE on its
        # own turn after that, later on a loaded machine.
        wait_for 5000 iconic || fail "the window is not minimised"
    elif [ "$E2E_DISPLAY" = x11 ]; then
        xdotool windowunmap --sync "$win" || fail "cannot unmap the window"
        xwininfo -id "$win" | grep -q 'Map State: IsUnMapped' || fail "the window is still mapped"
    else
        swaymsg "[con_id=$win] move scratchpad" >/dev/null || fail "sway cannot hide the window"
        ! sway_window Spectrum >/dev/null || fail "the window is still shown"
    fi
}
show_window() {
    if [ "$E2E_DISPLAY" = x11 ]; then xdotool windowmap --sync "$win" || fail "cannot map the window"
    else swaymsg "[con_id=$win] scratchpad show" >/dev/null || fail "sway cannot show the window"; fi
}

# sinking_frame TIMEOUT_S FIRST: poll screenshots until one is exactly one or
# a few of the renderer's frames in $st/frames, all at FIRST or later, of the
# stretch where a marker still sinks (its frames differ tick by tick); print
# the first and last of them and the times just before and after the shot (ms).
sinking_frame() {
    local end=$(( $(now_ms) + $1 * 1000 )) t0 t1 frames
    while :; do
        t0=$(now_ms)
        if shoot "$st/shot.png" 2>/dev/null; then
            t1=$(now_ms)
            "$CHECK" "$st/shot.png" --frames "$st/frames" --others any --peaks any \
                > "$st/check.txt" 2>&1
            read -r -a frames < <(sed -n 's/^frames: //p' "$st/check.txt")
            if [ "${#frames[@]}" -ge 1 ] && [ "${#frames[@]}" -le 3 ] && [ "${frames[0]}" -ge "$2" ]; then
                echo "${frames[0]} ${frames[-1]} $t0 $t1"; return 0
            fi
        fi
        [ "$(now_ms)" -lt "$end" ] || return 1
        sleep 0.02
    done
}

# Hidden for a while and shown again, the window shows at once the frame it
# would have shown had it been seen all along: the meter goes on unseen. After
# a tone stops, its marker sinks half a pixel a tick, so every frame of that
# stretch is one the renderer draws for one tick (or two), and how far the
# marker sank while the window was hidden tells how many ticks went by.
case_hidden() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 1.5 0.98 6 || fail "no fixture"
    if [ -n "${E2E_MINIMISE:-}" ]; then
        # With a home of its own: a window manager keeps files there.
        mkdir "$st/wm-home"; HOME="$st/wm-home" "$S/wm-start.sh" "$st" || fail "no window manager"
        trap '"$S/wm-stop.sh" "$st"; cleanup' EXIT
    fi
    "$RENDER" "$st/tone.wav" --frames "$st/frames" > /dev/null || fail "no frames"
    # The frames are read once, before the player starts.
    "$CHECK" "$st/frames/frame_00000.png" --frames "$st/frames" > /dev/null 2>&1
    start_player "$st/tone.wav"
    # The tone fades out by tick 38; from then on its bar sinks (at rest by
    # tick 60) and its marker sinks, from 70 pixels, until about tick 180:
    # each tick a frame of its own. Hidden from about tick 42 for at most
    # 4.5 s, the window is shown again before the marker is at rest.
    local a b
    read -r -a a < <(sinking_frame 10 42) || fail "the meter never showed the sinking marker"
    hide_for
    read -r -a b < <(sinking_frame 2 "${a[0]}") || fail "shown again, the window showed no frame of the renderer's"
    # Unseen, the meter's ticks are held and handed on once a second: the
    # main thread does not wake at each of them.
    echo "hidden, the main thread woke $hidden_wakeups times in half a second"
    [ "$hidden_wakeups" -le 4 ] || fail "hidden, the main thread woke $hidden_wakeups times in half a second"
    # Ticks from the first shot to the second, least and most, against the
    # time between the shots (a tick every 40 ms): no fewer than a quarter of
    # them (none at all: the meter stood still unseen, or the window showed
    # what it showed when hidden), no more than the time allows.
    local least=$(( b[0] - a[1] )) most=$(( b[1] - a[0] ))
    local shortest=$(( (b[2] - a[3]) / 40 )) longest=$(( (b[3] - a[2]) / 40 ))
    echo "frames ${a[0]}-${a[1]} before, ${b[0]}-${b[1]} after; $shortest-$longest ticks of time"
    if [ "$most" -lt 4 ] || [ "$most" -lt $(( shortest / 4 )) ]; then
        fail "the meter moved $most ticks while $shortest went by"
    fi
    [ "$least" -le $(( longest + 2 )) ] || fail "the meter moved $least ticks in $longest"
    close_window
}

"case_$case_name"
echo "PASS: $case_name"
