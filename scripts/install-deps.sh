#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/install-deps.sh build|test
# Package names are chosen by what the release offers, never by a release's name:
#   A|B            the first of A and B the release has (Debian 13 split the Qt SVG
#                  plugins into qt6-svg-plugins; Debian 12 ships them in libqt6svg6)
#   name-@CLANG@-  @CLANG@ becomes the version of the release's default clang (the
#                  one `clang` depends on: 14 on Debian 12, 19 on Debian 13)
set -euo pipefail

# One group of packages a line.
build_pkgs=(
  cmake g++ make pkg-config dpkg-dev file appstream librsvg2-bin
  qt6-base-dev 'qt6-svg-plugins|libqt6svg6' qt6-wayland libxkbcommon-dev libx11-dev libxcb1-dev
  libsndfile1-dev libmpg123-dev libsoxr-dev libpulse-dev libfftw3-dev
  libflac-dev libvorbis-dev libopusfile-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # At run time, what the .deb recommends: the desktop's own file dialog
  # (GNOME's, through Qt's GTK platform theme) and Qt's translations.
  qt6-gtk-platformtheme qt6-translations-l10n
)
test_pkgs=(
  libgtest-dev libbenchmark-dev
  # libogg, to give a test's Ogg file a picture in its comment header.
  libogg-dev
  # llvm-@CLANG@ has llvm-symbolizer: without it a sanitizer names no frame, and
  # the leak check's suppressions, which match frames by name, match nothing
  # (Debian forky's clang only recommends it).
  clang libclang-rt-@CLANG@-dev llvm-@CLANG@
  clang-format shellcheck
  xvfb xdotool x11-utils x11-apps imagemagick python3-xlib python3-numpy openbox
  pulseaudio pulseaudio-utils mpg123
  git desktop-file-utils groff-base mandoc lintian
  libglib2.0-bin shared-mime-info xdg-utils
  pipewire pipewire-bin pipewire-pulse wireplumber dbus
  # dbus-launch, which libdbus and GDBus would start through the X server
  # where no session bus is named: the home cases show that none is.
  dbus-x11
  sway grim wtype
  locales
  # Fonts for the renderer's titles in the tests and the README's stills:
  # DejaVu for Latin, Greek, Cyrillic and Arabic, Droid's fallback for CJK.
  fonts-dejavu-core fonts-droid-fallback
  # A hung test names where it hangs: the watchdog prints every thread's stack.
  gdb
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
offered() {
  apt-cache show --no-all-versions "$1" >/dev/null 2>&1
}
# The first of the alternatives in $1 (A|B|...) that the release offers.
first_offered() {
  local alternatives a
  IFS='|' read -r -a alternatives <<<"$1"
  for a in "${alternatives[@]}"; do
    offered "$a" && { echo "$a"; return 0; }
  done
  return 1
}
# Sets $name to the package that stands for the entry $1 on this release.
clang=
resolve() {
  name=$1
  case $1 in
    *@CLANG@*)
      if [ -z "$clang" ]; then
        clang=$(clang_version)
        [ -n "$clang" ] || { apt_update; clang=$(clang_version); }
        [ -n "$clang" ] || { echo "install-deps: this release offers no clang" >&2; exit 1; }
      fi
      name=${1//@CLANG@/$clang} ;;
    *'|'*)
      name=$(first_offered "$1") || { apt_update; name=$(first_offered "$1"); } ||
        { echo "install-deps: this release offers none of $1" >&2; exit 1; } ;;
  esac
}

missing=()
for entry in "${wanted[@]}"; do
  resolve "$entry"
  p=$name
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
apt_update
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
