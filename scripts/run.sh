#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the player needs, builds it in build-run/ (no tests, so only the
# build packages are needed; apart from the build/ of the README's Install
# section), and starts it from the user's home folder, where its file dialog opens.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/install-deps.sh" build
cmake -S "$src" -B "$src/build-run" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUM_TESTS=OFF \
  -DSPECTRUM_SANITIZE=OFF >/dev/null
cmake --build "$src/build-run" -j "$(nproc)" --target spectrum
cd "${HOME:-/}"
exec "$src/build-run/spectrum"
