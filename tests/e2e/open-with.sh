#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player as a desktop user starts it from a file: the package's files
# installed into a prefix on XDG_DATA_DIRS and PATH, the launchers' MIME cache
# updated as the package's trigger does, Spectrum chosen as the handler for the
# file's type in a private configuration, then the file opened the way a file
# manager opens it: `gio open` (GLib's launcher) or `xdg-open`. The player must
# come up playing that file: no dialog, the tone heard on the sink, the window
# and its meter seen, closed as its close button closes it.
# Usage: [E2E_SERVER=pulse|pipewire] [E2E_DISPLAY=x11|wayland] \
#        open-with.sh gio|xdg-open FILE.EXT SPECTRUM MAKE_TONE BUILD_DIR
# (SPECTRUM is the build's player, installed from BUILD_DIR; the case's file
# is made in the state directory under the name FILE.EXT)
set -u
opener=$1; name=$2; SPECTRUM=$3; MAKE_TONE=$4; BUILD=$5
case_name="$opener $name"
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
: "${DESKTOP_ID:?set DESKTOP_ID}"
. "$here/../support/player-session.sh"

setup
prefix=$st/prefix
cmake --install "$BUILD" --prefix "$prefix" > "$st/install.log" 2>&1 ||
    { cat "$st/install.log" >&2; fail "cmake --install into $prefix failed"; }
# What the package's trigger runs once its launcher is unpacked.
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database failed"

# A desktop session of its own: the installed launcher first, then the
# system's (its MIME database tells the file's type); the user's own
# configuration and data in here, none under /etc; no session bus, so that
# nothing is started on one or asked of the user's.
export PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$prefix/share:/usr/share"
export XDG_DATA_HOME="$st/data" XDG_CONFIG_HOME="$st/config" XDG_CONFIG_DIRS="$st/config-dirs"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$st/no-bus"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"

file="$st/$name"
"$MAKE_TONE" "$file" "$TONE_HZ" 4 0.5 || fail "no fixture"

# The file's type as the opener sees it; the launcher must declare it, so that
# a file manager offers Spectrum under "Open With" (GLib's recommended
# applications are those that name the type itself). Then the user makes it
# the type's handler.
launcher=$DESKTOP_ID.desktop
if [ "$opener" = gio ]; then
    type=$(gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
    [ -n "$type" ] || fail "gio tells no type for $file"
    recommended=$(LC_ALL=C gio mime "$type" | sed -n '/^Recommended applications:/,/^[^[:space:]]/s/^[[:space:]]\+//p')
    grep -qxF "$launcher" <<<"$recommended" ||
        fail "Spectrum is not offered for $type: $(LC_ALL=C gio mime "$type")"
    gio mime "$type" "$launcher" > /dev/null || fail "gio cannot make Spectrum the handler for $type"
else
    type=$(xdg-mime query filetype "$file") || fail "xdg-mime tells no type for $file"
    type=${type%%;*}
    grep -q "^MimeType=\(.*;\)\?$type;" "$prefix/share/applications/$launcher" ||
        fail "the launcher does not declare $type"
    xdg-mime default "$launcher" "$type" || fail "xdg-mime cannot make Spectrum the handler for $type"
    [ "$(xdg-mime query default "$type")" = "$launcher" ] || fail "xdg-mime does not take Spectrum for $type"
fi
echo "$name: $type"

# installed_player: the PID of the player run from the prefix, if one runs.
# The opener starts it, so it is no child of this script.
installed_player() {
    local exe
    exe=$(find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$prefix/bin/spectrum" 2>/dev/null |
          head -n 1)
    [ -n "$exe" ] || return 1
    exe=${exe#/proc/}; echo "${exe%/exe}"
}
# player_ended: the player has ended, reaped by subreaper.py (which tells its
# status) or by xdg-open (whose status is then the player's).
player_ended() { grep -q "^$app " "$st/ended.txt" || ! kill -0 "$app" 2>/dev/null; }

record
# gio returns once it has started the player, xdg-open waits for it; either
# way the player is left to the session to reap, here subreaper.py, which
# tells its exit status. It inherits the opener's standard output and error.
open=(xdg-open)
[ "$opener" = gio ] && open=(gio open)
"$here/subreaper.py" "$st/ended.txt" "${open[@]}" "$file" > "$st/out.txt" 2> "$st/err.txt" &
opened=$!
app=$(wait_for 10000 installed_player) || fail "$opener started no player from $prefix/bin"
win=$(wait_main_window 30) || fail "no Spectrum window: the dialog, or nothing, came up"
# Coding noise lifts an MP3's other bands a little; the tone's band must stand out.
lossy=()
[[ "$name" = *.mp3 ]] && lossy=(--others any --peaks any)
expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS" "${lossy[@]}"
expect_stream "$name"
wait_for 3000 heard 0.3 || fail "the tone was not heard on the monitor"
# With no session bus, the one line that says the media controls are off.
said=$(grep -v '^spectrum: media controls are off: ' "$st/err.txt")
[ -z "$said" ] || fail "the player said something"

t0=$(now_ms)
request_close
wait_for 1000 no_stream || fail "stream still on the server 1 s after close"
wait_for $(( 1000 + exit_scan_ms )) player_ended || fail "player still running after close"
echo "closed in $(( $(now_ms) - t0 )) ms"
wait "$opened"; opener_status=$?
status=$(sed -n "s/^$app //p" "$st/ended.txt"); app=
[ "${status:-$opener_status}" -eq 0 ] || fail "exit status ${status:-$opener_status} after close"
[ "$opener_status" -eq 0 ] || fail "$opener ended with status $opener_status"
stop_recording; expect_tone "$TONE_HZ"
echo "PASS: $case_name"
