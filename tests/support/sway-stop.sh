#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stop the sway started by sway-start.sh STATE_DIR (by its PID).
. "$(dirname "$0")/processes.sh"
stop_pidfile "$1/sway.pid" sway
