#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stop the sway started by sway-start.sh STATE_DIR, and its seat's keyboard (by their PIDs).
. "$(dirname "$0")/processes.sh"
stop_pidfile "$1/keyboard.pid" wtype
stop_pidfile "$1/sway.pid" sway
