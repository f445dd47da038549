#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Type a path into the focused file dialog, as a person would, without losing
# keys: the dialog's completer may open a popup after each "/", and keys typed
# while that popup maps can be lost, leaving only the folder part typed (seen
# under load and in sanitizer builds). So type up to each "/" and pause.
# Usage: DISPLAY=:N type-path.sh PATH   (the test scripts retype on failure instead)
set -eu
rest=$1
while [ -n "$rest" ]; do
    part=${rest%%/*}
    [ "$part" = "$rest" ] || part="$part/"
    xdotool type --delay 2 "$part"
    rest=${rest#"$part"}
    sleep 0.2
done
