# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the scripts that drive the real player on a private display and a
# private sound server: the state directory and its clean-up, the session's
# environment, the file dialog, the player's window and its meter, the
# recording of what it plays, closing it.
#
# Two settings pick the session (CTest sets them per test):
#   E2E_SERVER   pulse (default): a private PulseAudio daemon;
#                pipewire: a private PipeWire (pipewire, wireplumber, pipewire-pulse).
#   E2E_DISPLAY  x11 (default): a private Xvfb, no window manager;
#                wayland: a private headless sway, the player a native Wayland client.
# Both servers have the null sink "e2e" as the default sink; its monitor records.
#
# Source it after setting SPECTRUM (the player), CHECK (meter-check.py) and
# case_name; it sets S (this folder) and st (the state directory), and on exit
# stops the player, the recorder and every server it started. The player's PID
# is in $app, its main window in $win (an X window id, or sway's con_id).
# TONE_HZ is the cases' test tone; TONE_BAND the band it lights, at least
# TONE_SEGMENTS segments high at amplitude 0.5.
S=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Absolute: the player may be started in another folder (start_player).
SPECTRUM=$(realpath -- "$SPECTRUM")
# FFT bin 88 at 44100 Hz / 2048: the middle of band 7 (bins 75-100), alone.
export TONE_HZ=1894.921875
# A 0.5 tone gives a level of about 50 pixels: 26 segments, up into the red.
export TONE_BAND=7 TONE_SEGMENTS=21
E2E_SERVER=${E2E_SERVER:-pulse}
E2E_DISPLAY=${E2E_DISPLAY:-x11}
case "$E2E_SERVER/$E2E_DISPLAY" in
    pulse/x11 | pulse/wayland | pipewire/x11 | pipewire/wayland) ;;
    *) echo "FAIL: E2E_SERVER=$E2E_SERVER E2E_DISPLAY=$E2E_DISPLAY: want pulse|pipewire and x11|wayland" >&2
       exit 1 ;;
esac

# Only matters in a sanitizer build: the toolkit's leaks (lsan.supp) are not ours,
# and the summary of suppressions used would be a line on standard error beside
# the player's own, which the cases count.
export LSAN_OPTIONS="suppressions=$S/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A sanitizer build scans the whole heap for leaks as the process exits, after
# the player has freed everything (its stream has left the server by then);
# under load that scan alone can take a second, and it is not the player's.
exit_scan_ms=0
ldd "$SPECTRUM" 2>/dev/null | grep -q libasan && exit_scan_ms=3000

# Straight from mktemp -d: sway runs as nobody and must reach its folder in here.
st=$(mktemp -d /tmp/player.XXXXXX)
app='' rec='' win='' dlg=''
server=none   # none | up | killed | frozen

# The session is the case's own, whatever desktop the tests were started
# from: a home and per-user folders in here (Qt's dialog settings, libpulse's
# cookie, GTK's recent files land in them), and no session bus but the case's
# own (setup starts it, session_bus): until then the address names a socket
# nothing listens on, so no library autolaunches a bus or reaches the desktop's.
# setup replaces the desktop's display and sound server with the case's.
mkdir -p "$st/home/.config" "$st/home/.cache" "$st/home/.local/share" "$st/home/.local/state"
export HOME="$st/home" XDG_CONFIG_HOME="$st/home/.config" XDG_CACHE_HOME="$st/home/.cache"
export XDG_DATA_HOME="$st/home/.local/share" XDG_STATE_HOME="$st/home/.local/state"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$st/no-bus"
export PYTHONDONTWRITEBYTECODE=1
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK PULSE_SERVER PULSE_COOKIE

cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    [ -n "$rec" ] && kill "$rec" 2>/dev/null && wait "$rec" 2>/dev/null
    [ -s "$st/bus.pid" ] && kill "$(cat "$st/bus.pid")" 2>/dev/null
    # A server a case froze must be thawed before it can be stopped.
    if [ "$server" = frozen ]; then
        local pids; mapfile -t pids < <(server_pids); kill -CONT "${pids[@]}" 2>/dev/null
    fi
    [ -s "$st/bus.pid" ] && kill "$(cat "$st/bus.pid")" 2>/dev/null
    "$S/pulse-stop.sh" "$st"; "$S/pipewire-stop.sh" "$st"
    "$S/xvfb-stop.sh" "$st"; "$S/sway-stop.sh" "$st"
    rm -rf "$st"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_DEBUG:-}" ]; then
        local shot="/tmp/e2e-fail-${case_name:-player}-$$.png"
        if [ "$E2E_DISPLAY" = x11 ]; then "$S/screenshot.sh" root "$shot" 2>/dev/null
        else grim "$shot" 2>/dev/null; fi
        echo "screen: $shot" >&2
    fi
    for f in "$st/err.txt" "$st/check.txt"; do
        [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }
    done
    exit 1
}

# skip REASON: the case cannot run here (CTest reports it skipped, with the
# reason, on status 77; add_player_test registers that).
skip() {
    echo "SKIP: $*"
    exit 77
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# wait_for TIMEOUT_MS COMMAND...: run COMMAND every 20 ms until it succeeds;
# false if it has not within the time.
wait_for() {
    local end=$(( $(now_ms) + $1 )); shift
    until "$@"; do
        [ "$(now_ms)" -lt "$end" ] || return 1
        sleep 0.02
    done
}

# --- the session ---------------------------------------------------------------

# setup [no-server]: the environment of a desktop session on the private
# servers (with no-server, PULSE_SERVER points where nothing listens).
# shellcheck disable=SC2120  # the argument is optional
setup() {
    if [ "$E2E_DISPLAY" = x11 ]; then
        export DISPLAY; DISPLAY=$("$S/xvfb-start.sh" "$st") || fail "no Xvfb"
        export QT_QPA_PLATFORM=xcb
        unset WAYLAND_DISPLAY
    else
        local line; line=$("$S/sway-start.sh" "$st") || fail "no sway"
        export WAYLAND_DISPLAY SWAYSOCK
        WAYLAND_DISPLAY=$(sed -n 's/^WAYLAND_DISPLAY=//p' <<<"$line")
        SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' <<<"$line")
        export QT_QPA_PLATFORM=wayland
        unset DISPLAY
        # Sanitizer builds: Qt's Wayland plugin leaves the proxies of the
        # display's globals and a clipboard's data behind when the toolkit
        # is torn down, and Mesa's EGL driver, which Qt loads and unloads,
        # leaves an allocation of a library already gone at the check, so
        # nothing can name it. Leaks are checked in the same cases under X11;
        # memory errors are still checked here.
        export LSAN_OPTIONS="$LSAN_OPTIONS:detect_leaks=0"
    fi
    if [ "${1:-}" = no-server ]; then
        export PULSE_SERVER="unix:$st/nothing-listens-here"
    else
        start_server
    fi
    unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_SCALE_FACTOR
    mkdir -m 700 "$st/xdg"; export XDG_RUNTIME_DIR="$st/xdg"
    # A session bus of its own, as every desktop has one (the player offers
    # its media controls there), never the user's.
    session_bus
}

# session_bus: a session bus of the case's own, as every desktop has one, in
# DBUS_SESSION_BUS_ADDRESS; cleanup stops it. (The services it may start for
# a client, the accessibility bus or dconf, end with it.)
session_bus() {
    dbus-daemon --session --address="unix:path=$st/bus" --fork --print-pid > "$st/bus.pid" ||
        fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$st/bus"
}

# start_server: the sound server of kind E2E_SERVER; exports PULSE_SERVER.
# Called again after kill_server, it starts a new one at the same address.
start_server() {
    local env
    if [ "$E2E_SERVER" = pulse ]; then env=$("$S/pulse-start.sh" "$st") || fail "no PulseAudio"
    else env=$("$S/pipewire-start.sh" "$st") || fail "no PipeWire"; fi
    export "${env?}"; server=up
}

# server_pids: the daemons a client's connection and stream depend on
# (PipeWire: the graph and its PulseAudio server; the session manager follows them).
server_pids() {
    if [ "$E2E_SERVER" = pulse ]; then cat "$st/pulse.pid"; return; fi
    local pid
    while read -r pid; do
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in pipewire | pipewire-pulse) echo "$pid" ;; esac
    done < "$st/pipewire.pids"
}

# kill_server: the sound server dies at once (SIGKILL), as in a crash.
kill_server() {
    local pids; mapfile -t pids < <(server_pids)
    [ "${#pids[@]}" -gt 0 ] || fail "no sound server to kill"
    kill -KILL "${pids[@]}"; server=killed
}

# freeze_server: the sound server stops answering (SIGSTOP); cleanup thaws it.
freeze_server() {
    local pids; mapfile -t pids < <(server_pids)
    [ "${#pids[@]}" -gt 0 ] || fail "no sound server to freeze"
    kill -STOP "${pids[@]}"; server=frozen
}

# sink_inputs: how many playback streams the server holds.
sink_inputs() { pactl list short sink-inputs 2>/dev/null | wc -l; }

# expect_stream FILE_NAME: the one playing stream carries the names a mixer shows
# (DESKTOP_ID: the launcher's name, which is the stream's icon).
expect_stream() {
    local props; props=$(pactl list sink-inputs 2>&1)
    [ "$(sink_inputs)" -eq 1 ] || fail "not one stream on the server while playing: $props"
    local want
    for want in 'application.name = "Spectrum"' "media.name = \"$1\"" 'media.role = "music"' \
                "application.icon_name = \"$DESKTOP_ID\""; do
        grep -qF "$want" <<<"$props" || fail "the stream lacks $want: $props"
    done
}

# --- recording what is played ---------------------------------------------------

record() {
    parec -d e2e.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 \
        > "$st/rec.raw" &
    rec=$!
}

stop_recording() { kill "$rec"; wait "$rec" 2>/dev/null; rec=; }

# expect_tone HZ: the recording holds a tone of HZ written at amplitude 0.5.
expect_tone() {
    local line; line=$("$S/tone-check.py" "$st/rec.raw") || fail "nothing recorded: $line"
    echo "recorded: $line"
    /usr/bin/python3 - "$line" "$1" <<'PY' || fail "wrong sound: $line"
import sys
v = dict(kv.split("=") for kv in sys.argv[1].split())
ok = abs(float(v["peak_hz"]) - float(sys.argv[2])) < 5 and 0.30 < float(v["rms"]) < 0.40 \
     and float(v["sound_seconds"]) > 0.25
sys.exit(0 if ok else 1)
PY
}

# recorded_more BYTES MS: the recording has grown MS milliseconds past BYTES long.
recorded_more() { [ "$(stat -c %s "$st/rec.raw")" -ge $(( $1 + $2 * 192 )) ]; }

# heard SECONDS: the recording so far holds at least SECONDS of sound.
heard() {
    local line; line=$("$S/tone-check.py" "$st/rec.raw" 2>/dev/null) || return 1
    awk -v want="$1" '{ for (i = 1; i <= NF; i++) if (sub(/^sound_seconds=/, "", $i)) exit !($i + 0 >= want + 0) }' \
        <<<"$line"
}

expect_silence() {
    local line; line=$("$S/tone-check.py" "$st/rec.raw") && fail "the sink got sound: $line"
    echo "recorded: $line"
}

# --- the player and its windows -------------------------------------------------

# sway_window TITLE: the sway-window.py line of the player's window so captioned.
sway_window() { "$S/sway-window.py" "$app" "$1"; }

# keymap_for TEXT: before start_player, so that TEXT can be typed into the
# dialog whole (X11): each of its characters outside the keyboard map gets a
# key of its own (keymap-add.py says why).
keymap_for() { "$S/keymap-add.py" "$1" || fail "cannot extend the keyboard map"; }

# start_player [FILE]: run the player. With FILE, named on its command line
# (after --), wait for its main window, in $win. Without, run it in $st, where
# its file dialog then opens, and wait for the dialog (captioned "Open"), in
# $dlg; under X11 give it the keyboard focus.
# Up to 30 s: a sanitizer build unwinding whole stacks needs more than 10 s
# for GTK's dialog while the rest of the suite runs beside it.
# shellcheck disable=SC2120 # callers without FILE drive the dialog
start_player() {
    if [ $# -gt 0 ]; then
        "$SPECTRUM" -- "$1" > "$st/out.txt" 2> "$st/err.txt" &
        app=$!
        win=$(wait_main_window 30) || fail "no Spectrum window"
        return
    fi
    (cd "$st" && exec "$SPECTRUM") > "$st/out.txt" 2> "$st/err.txt" &
    app=$!
    if [ "$E2E_DISPLAY" = x11 ]; then
        dlg=$("$S/wait-window.sh" '^Open$' 30 "$app") || fail "no file dialog"
        xdotool windowfocus --sync "$dlg" || fail "cannot focus the dialog"
    else
        local line; line=$(wait_for 30000 sway_window Open) || fail "no file dialog"
        dlg=${line%% *}
    fi
}

# main_window: the id of the player's visible window captioned exactly
# "Spectrum", if there is one. (X11 --all: both PID and name must match;
# xdotool's name match ignores case, so the caption is compared once more.)
main_window() {
    if [ "$E2E_DISPLAY" = wayland ]; then
        local line; line=$(sway_window Spectrum) || return 1
        echo "${line%% *}"; return 0
    fi
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$app" --name '^Spectrum$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Spectrum ] && { echo "$w"; return 0; }
    done
    return 1
}

# wait_main_window TIMEOUT_S: main_window, waiting for it up to the time.
wait_main_window() { wait_for $(( $1 * 1000 )) main_window; }

# choose NAME: type the name of a file in $st, the dialog's folder, into its
# file-name field and press Return, as a person would (X11); the Spectrum
# window must then come up, in $win. A name, not a path: as a path is typed,
# the dialogs complete and enter each folder in it as it appears, and under
# load that has eaten the rest of the path.
choose() {
    [ "$E2E_DISPLAY" = x11 ] || fail "the dialog is driven under X11 only"
    case "$1" in */*) fail "choose takes a name in the dialog's folder, not $1" ;; esac
    xdotool type --delay 2 "$1"
    press Return
    win=$(wait_main_window 30) || fail "no Spectrum window after choosing $1"
}

# shoot OUT.png: a screenshot of the main window's client area (its own
# pixels: no frame, no title bar).
shoot() {
    if [ "$E2E_DISPLAY" = x11 ]; then "$S/screenshot.sh" "$win" "$1"; return; fi
    local id x y w h rest
    read -r id x y w h rest < <(sway_window Spectrum) && [ "$id" = "$win" ] || return 1
    grim -g "$x,$y ${w}x$h" "$1"
}

# expect_meter TIMEOUT_S ARGS...: poll screenshots until meter-check.py ARGS passes.
expect_meter() {
    local limit=$1; shift
    local end=$(( $(now_ms) + limit * 1000 ))
    while :; do
        shoot "$st/shot.png" 2>/dev/null &&
            "$CHECK" "$st/shot.png" "$@" > "$st/check.txt" 2>&1 && return 0
        [ "$(now_ms)" -lt "$end" ] || fail "meter never showed: $*"
        sleep 0.05
    done
}

# press KEY: KEY (Escape, ctrl+q ...) pressed in the focused window. Under
# Wayland wtype leads with a harmless Shift_L and a pause: keys that reach
# sway before it has switched to wtype's keymap are lost (the first always).
press() {
    if [ "$E2E_DISPLAY" = x11 ]; then xdotool key "$1"; return; fi
    case "$1" in
        ctrl+* | shift+*) wtype -k Shift_L -s 300 -M "${1%%+*}" -k "${1#*+}" -m "${1%%+*}" ;;
        *) wtype -k Shift_L -s 300 -k "$1" ;;
    esac
}

# request_close [KEY]: ask the main window to close as its close button does
# (X11: WM_DELETE_WINDOW; Wayland: xdg_toplevel close, through sway), or with
# KEY (ctrl+q ...) pressed in it.
request_close() {
    if [ -n "${1:-}" ]; then
        if [ "$E2E_DISPLAY" = x11 ]; then xdotool windowfocus --sync "$win" || fail "cannot focus the window"
        else swaymsg "[con_id=$win] focus" >/dev/null || fail "sway cannot focus the window"; fi
        press "$1"
    elif [ "$E2E_DISPLAY" = x11 ]; then "$S/wm-delete.py" "$win" || fail "cannot send WM_DELETE_WINDOW"
    else swaymsg "[con_id=$win] kill" >/dev/null || fail "sway cannot close the window"; fi
}

# wait_exit TIMEOUT_MS: the player has ended within the time; its status is in $status.
wait_exit() {
    local end=$(( $(now_ms) + $1 ))
    while kill -0 "$app" 2>/dev/null; do
        if [ "$(now_ms)" -ge "$end" ]; then
            [ -n "${E2E_DEBUG:-}" ] && gdb -p "$app" -batch -ex 'thread apply all bt' > "$st/check.txt" 2>&1
            fail "player still running after $1 ms"
        fi
        sleep 0.01
    done
    wait "$app"; status=$?; app=
}

no_stream() { [ "$(sink_inputs)" -eq 0 ]; }

# close_window [TIMEOUT_MS [KEY]]: the close button (or KEY, see request_close);
# the player must exit with status 0 within the time (default 1000 ms), and,
# on a server that still answers, its stream must have left the server within
# a second of the close.
# shellcheck disable=SC2120  # the arguments are optional
close_window() {
    local t0; t0=$(now_ms)
    request_close "${2:-}"
    if [ "$server" = up ]; then
        wait_for 1000 no_stream || fail "stream still on the server 1 s after close"
    fi
    wait_exit $(( t0 + ${1:-1000} + exit_scan_ms - $(now_ms) ))
    [ "$status" -eq 0 ] || fail "exit status $status after close"
    echo "closed in $(( $(now_ms) - t0 )) ms"
}
