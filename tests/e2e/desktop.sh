#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tests of how the player meets the desktop: the desktop id on its
# windows, the desktop's own file dialog. Same session as e2e.sh: a private
# Xvfb and PulseAudio.
# Usage: desktop.sh CASE SPECTRUM MAKE_TONE      (DESKTOP_ID in the environment)
# shellcheck disable=SC2119  # setup takes an optional mode
set -u
case_name=$1; SPECTRUM=$2; MAKE_TONE=$3
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
: "${DESKTOP_ID:?set DESKTOP_ID}"
. "$here/../support/player-session.sh"

# wm_class WINDOW: its WM_CLASS as xprop prints it: "instance", "class".
wm_class() { xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p'; }

# --- cases -------------------------------------------------------------------

# The dialog and the window carry the desktop id as their class, so the
# desktop matches them to the launcher and its icon: the dialog of a player
# started without a file (cancelled), the window of one started with a file.
case_desktop_id() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 2 0.5 || fail "no fixture"
    start_player
    local class; class=$(wm_class "$dlg")
    [ "$class" = "\"spectrum\", \"$DESKTOP_ID\"" ] || fail "dialog's WM_CLASS: $class"
    press Escape
    wait_exit 5000
    [ "$status" -eq 0 ] || fail "exit status $status after cancel"
    start_player "$st/tone.wav"
    class=$(wm_class "$win")
    [ "$class" = "\"spectrum\", \"$DESKTOP_ID\"" ] || fail "window's WM_CLASS: $class"
    close_window
}

# The desktop's own dialog where the desktop offers one: GNOME's, through
# Qt's GTK platform theme. A name typed into its location field (ctrl+L) plays.
# Its window carries the desktop id too (X11 class, Wayland app id); under
# Wayland the dialog is only cancelled.
case_gtk_dialog() {
    setup; "$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 8 0.5 || fail "no fixture"
    # GTK's settings in memory, its recent files in the session's own home.
    mkdir "$st/gtk-home"
    export QT_QPA_PLATFORMTHEME=gtk3 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 HOME="$st/gtk-home"
    # In a sanitizer build: whole stacks, so that GTK's leaks are told from ours.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
    start_player
    grep -q '/libgtk-3\.so' "/proc/$app/maps" || fail "GTK is not in the player"
    # GTK's own window, named as the player's windows are.
    if [ "$E2E_DISPLAY" = x11 ]; then
        local role; role=$(xprop -id "$dlg" WM_WINDOW_ROLE)
        [ "$role" = 'WM_WINDOW_ROLE(STRING) = "GtkFileChooserDialog"' ] || fail "not GTK's dialog: $role"
        local class; class=$(wm_class "$dlg")
        [ "$class" = "\"spectrum\", \"$DESKTOP_ID\"" ] || fail "GTK dialog's WM_CLASS: $class"
        echo "GTK dialog's WM_CLASS: $class"
    else
        local app_id; app_id=$(sway_window Open | cut -d' ' -f7)
        [ "$app_id" = "$DESKTOP_ID" ] || fail "GTK dialog's app id: $app_id"
        echo "GTK dialog's app id: $app_id"
        # Keys from the headless compositor's virtual keyboard never reach
        # GTK's dialog; it is closed as its close button does, and choosing
        # a file in it is tried under X11.
        swaymsg "[con_id=$dlg] kill" >/dev/null || fail "sway cannot close the dialog"
        wait_exit 6000
        [ "$status" -eq 0 ] || fail "exit status $status after the dialog was closed"
        return
    fi
    press ctrl+l
    choose tone.wav
    expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
    [ "$(sink_inputs)" -eq 1 ] || fail "no stream on the server"
    close_window 3000
}

"case_$case_name"
echo "PASS: $case_name"
