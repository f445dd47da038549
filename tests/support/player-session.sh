# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the scripts that drive the real player on a private Xvfb and a
# private PulseAudio: the state directory and its clean-up, the session's
# environment, the file dialog, the player's window and its meter.
# Source it after setting SPECTRUM (the player), CHECK (meter-check.py) and
# case_name; it sets S (this folder) and st (the state directory), and on exit
# stops the player, the recorder and both servers.
S=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Only matters in a sanitizer build: a leak inside libdbus is not ours.
export LSAN_OPTIONS="suppressions=$S/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

st=$(mktemp -d /tmp/player.XXXXXX)
app='' rec=''
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    [ -n "$rec" ] && kill "$rec" 2>/dev/null && wait "$rec" 2>/dev/null
    # A server a case froze must be thawed before it can be stopped.
    [ -s "$st/pulse.pid" ] && kill -CONT "$(cat "$st/pulse.pid")" 2>/dev/null
    "$S/pulse-stop.sh" "$st"; "$S/xvfb-stop.sh" "$st"
    rm -rf "$st"
}
trap cleanup EXIT

# shellcheck disable=SC2154 # case_name is set by the script that sources this
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_DEBUG:-}" ] && [ -n "${DISPLAY:-}" ]; then
        "$S/screenshot.sh" root "/tmp/e2e-fail-$case_name-$$.png" 2>/dev/null
        echo "screen: /tmp/e2e-fail-$case_name-$$.png" >&2
    fi
    for f in "$st/err.txt" "$st/check.txt"; do
        [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }
    done
    exit 1
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The environment of a desktop session on the private servers.
setup() {
    export DISPLAY; DISPLAY=$("$S/xvfb-start.sh" "$st") || fail "no Xvfb"
    if [ "${1:-}" = no-server ]; then
        export PULSE_SERVER="unix:$st/nothing-listens-here"
    else
        local env; env=$("$S/pulse-start.sh" "$st") || fail "no PulseAudio"
        # shellcheck disable=SC2163 # env is NAME=VALUE
        export "$env"
    fi
    export QT_QPA_PLATFORM=xcb
    unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_SCALE_FACTOR
    mkdir -m 700 "$st/xdg"; export XDG_RUNTIME_DIR="$st/xdg"
}

start_player() {
    "$SPECTRUM" > "$st/out.txt" 2> "$st/err.txt" &
    app=$!
    dlg=$("$S/wait-window.sh" '^Open$' 10 "$app") || fail "no file dialog"
    xdotool windowfocus --sync "$dlg" || fail "cannot focus the dialog"
}

# main_window: the id of the player's visible window captioned exactly
# "Spectrum", if there is one. (--all: both PID and name must match; xdotool's
# name match ignores case, so the caption is compared once more.)
main_window() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$app" --name '^Spectrum$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Spectrum ] && { echo "$w"; return 0; }
    done
    return 1
}

# wait_main_window TIMEOUT_S: main_window, waiting for it up to the time.
wait_main_window() {
    local end=$(( $(now_ms) + $1 * 1000 ))
    until main_window; do
        [ "$(now_ms)" -lt "$end" ] || return 1
        sleep 0.02
    done
}

# choose PATH [DELAY_MS]: type it into the dialog's file-name field and press Return, as
# a person would, until the Spectrum window is up. The dialog's completer may
# pop up while the path is typed and take the Return, or the dialog may jump
# into the folder and drop what follows: then the field is selected and the
# path typed again, at most three times. Characters outside the keyboard map
# need a slower DELAY_MS: xdotool maps each onto a spare key, and Qt must see
# the new map before the key comes.
choose() {
    local attempt
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$dlg" 2>/dev/null
        [ "$attempt" -gt 1 ] && xdotool key ctrl+a
        xdotool type --delay "${2:-2}" "$1"
        xdotool key Return
        win=$(wait_main_window 3) && return 0
        kill -0 "$app" 2>/dev/null || fail "player ended in the dialog"
        echo "dialog still up after attempt $attempt" >&2
    done
    fail "no Spectrum window"
}

# expect_meter TIMEOUT_S ARGS...: poll screenshots until meter-check.py ARGS passes.
expect_meter() {
    local limit=$1; shift
    local end=$(( $(now_ms) + limit * 1000 ))
    while :; do
        "$S/screenshot.sh" "$win" "$st/shot.png" 2>/dev/null &&
            "$CHECK" "$st/shot.png" "$@" > "$st/check.txt" 2>&1 && return 0
        [ "$(now_ms)" -lt "$end" ] || fail "meter never showed: $*"
        sleep 0.05
    done
}
