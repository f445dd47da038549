#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/install-deps.sh build|test
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config qt6-base-dev libsndfile1-dev libmpg123-dev
            libsoxr-dev libpulse-dev libfftw3-dev libqt6svg6 dpkg-dev file)
test_pkgs=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format shellcheck
           xvfb xdotool x11-utils x11-apps imagemagick python3-xlib python3-numpy
           pulseaudio pulseaudio-utils mpg123 desktop-file-utils appstream groff-base
           pipewire pipewire-bin pipewire-pulse wireplumber dbus
           sway grim wtype qt6-wayland)

case "${1:-build}" in
  build) wanted=("${build_pkgs[@]}") ;;
  test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
