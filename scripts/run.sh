#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the player needs, builds it, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUM_SANITIZE=OFF >/dev/null
cmake --build build -j "$(nproc)" --target spectrum
exec ./build/spectrum
