#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player with a home folder it may not write in: HOME unset, read-only, or
# naming a folder that does not exist. It plays as usual, says nothing, and
# writes nothing: not in the filesystem's root, not in the account's home
# from the password database, not in a missing HOME.
# The player runs in a mount namespace of its own (mount-namespace.sh: root's,
# or an unprivileged user namespace's), where a read-only HOME is a read-only
# mount, even for root, and the password database names an empty folder as
# the account's home, so that whatever lands there is seen. The real home
# stays where it is: the clone and the build may well be in it. Where the
# kernel allows no mount namespace, the case is skipped and says why.
# Usage: home.sh CASE SPECTRUM MAKE_TONE
#   CASE: unset | read_only | missing, each also with _gtk: the GTK platform
#   theme, whose dialog would keep its recent files in the home folder.
set -u
case_name=$1; PLAYER=$2; MAKE_TONE=$3
here=$(cd "$(dirname "$0")" && pwd)
CHECK="$here/meter-check.py"
SPECTRUM=$PLAYER   # the wrapper below, once the state directory exists
. "$here/../support/player-session.sh"

MOUNT_NAMESPACE="$here/../support/mount-namespace.sh"
why=$("$MOUNT_NAMESPACE" true 2>&1) || skip "the kernel allows no mount namespace here: $why"

home=${case_name%_gtk}
uid=$(id -u) gid=$(id -g)
mkdir "$st/home" "$st/account-home"
# The password database as the player sees it: the account's home is
# $st/account-home (an account the files do not list is added).
getent passwd "$uid" > "$st/account.txt" || fail "uid $uid is in no password database"
awk -F: -v OFS=: -v uid="$uid" -v home="$st/account-home" -v account="$(cat "$st/account.txt")" '
    $3 == uid { $6 = home; found = 1 } { print }
    END { if (!found) { $0 = account; $6 = home; print } }' /etc/passwd > "$st/passwd"

# The wrapper that starts the player in its namespace; exec all the way, so
# that $app is the player's own PID. HOME is the case's only there. In a user
# namespace the wrapper is root; the player runs as the account again (in a
# user namespace of its own, mapped to it), so the password database, the
# session bus and the servers see the account.
SPECTRUM="$st/spectrum-in-namespace"
{
    echo '#!/bin/sh'
    echo 'set -e'
    echo "mount --bind '$st/passwd' /etc/passwd"
    case "$home" in
        unset) echo 'unset HOME' ;;
        read_only) echo "mount --bind -o ro '$st/home' '$st/home'; export HOME='$st/home'" ;;
        missing) echo "export HOME='$st/no-such-home'" ;;
    esac
    as_account=
    [ "$uid" -eq 0 ] || as_account="unshare --user --map-user=$uid --map-group=$gid "
    echo "exec $as_account'$PLAYER' \"\$@\""
} > "$st/in-namespace.sh"
printf '#!/bin/sh\nexec '"'%s'"' sh '"'%s'"' "$@"\n' "$MOUNT_NAMESPACE" \
    "$st/in-namespace.sh" > "$SPECTRUM"
chmod +x "$SPECTRUM"

setup
"$MAKE_TONE" "$st/tone.wav" "$TONE_HZ" 8 0.5 || fail "no fixture"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
if [ "$home" != "$case_name" ]; then
    export QT_QPA_PLATFORMTHEME=gtk3 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
    # The session's bus (setup's) matters here too: without one Qt's GTK theme
    # (6.8 and later) says on standard error that it will not follow the
    # desktop's settings.
    # In a sanitizer build: whole stacks, so that GTK's leaks are told from ours.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
fi
LC_ALL=C ls -A / > "$st/root-before.txt"

# Under X11 the file is chosen in the dialog, which would keep its state in
# the home folder; under Wayland, where keys are not typed into the dialog,
# it is named on the command line.
if [ "$E2E_DISPLAY" = x11 ]; then
    # shellcheck disable=SC2119  # no file: the dialog
    start_player
    if [ "$home" != "$case_name" ]; then
        # Qt's own dialog, which keeps its state in memory, not GTK's.
        role=$(xprop -id "$dlg" WM_WINDOW_ROLE)
        [ "$role" != 'WM_WINDOW_ROLE(STRING) = "GtkFileChooserDialog"' ] || fail "GTK's dialog"
    fi
    choose tone.wav
else
    start_player "$st/tone.wav"
fi
expect_meter 5 --lit "$TONE_BAND:$TONE_SEGMENTS"
close_window 3000

# Two lines are the test machine's, not the player's: a desktop has the
# settings portal Qt's GNOME theme (Qt 6.11) asks the session bus for, and
# a working sandbox for GTK's image loader (Glycin, Debian testing), which
# fails in a chroot.
said=$(grep -v -e '^qt\.qpa\.theme\.gnome: dbus reply error: .*org\.freedesktop\.portal\.Desktop' \
    -e '^WARNING: Glycin running without sandbox' "$st/err.txt")
[ -z "$said" ] || fail "standard error is not empty: $said"
written=$(find "$st/account-home" -mindepth 1)
[ -z "$written" ] || fail "written in the account's home from the password database: $written"
# shellcheck disable=SC2012  # names of the root folder's own entries
new=$(LC_ALL=C ls -A / | LC_ALL=C comm -13 "$st/root-before.txt" -)
[ -z "$new" ] || fail "new in the filesystem's root: $new"
[ ! -e "$st/no-such-home" ] || fail "the missing home was made: $(find "$st/no-such-home")"
echo "PASS: $case_name"
