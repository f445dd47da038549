#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/install-deps.sh build|test
# Names ending in -@CLANG@-dev follow the release's default clang (clang-14 on
# Debian 12, clang-19 on Debian 13): @CLANG@ becomes the version `clang` depends on.
set -euo pipefail

# One group of packages a line.
build_pkgs=(
  cmake g++ make pkg-config dpkg-dev file appstream
  qt6-base-dev libqt6svg6 qt6-wayland libxkbcommon-dev
  libsndfile1-dev libmpg123-dev libsoxr-dev libpulse-dev libfftw3-dev
)
test_pkgs=(
  libgtest-dev libbenchmark-dev
  clang libclang-rt-@CLANG@-dev
  clang-format shellcheck
  xvfb xdotool x11-utils x11-apps imagemagick python3-xlib python3-numpy
  pulseaudio pulseaudio-utils mpg123
  git desktop-file-utils groff-base mandoc lintian
  pipewire pipewire-bin pipewire-pulse wireplumber dbus
  sway grim wtype
  qt6-gtk-platformtheme qt6-translations-l10n locales
)

case "${1:-build}" in
  build) wanted=("${build_pkgs[@]}") ;;
  test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=0
apt_update() {
  [ "$updated" = 1 ] && return
  "${sudo[@]}" apt-get update -qq
  updated=1
}

clang_version() {
  apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1
}
clang=
resolve() {
  case $1 in
    *@CLANG@*)
      if [ -z "$clang" ]; then
        clang=$(clang_version)
        [ -n "$clang" ] || { apt_update; clang=$(clang_version); }
        [ -n "$clang" ] || { echo "install-deps: this release offers no clang" >&2; exit 1; }
      fi
      echo "${1//@CLANG@/$clang}" ;;
    *) echo "$1" ;;
  esac
}

missing=()
for p in "${wanted[@]}"; do
  p=$(resolve "$p")
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
apt_update
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
