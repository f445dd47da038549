#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree and checks it as installed.
# Usage: package-check.sh deb|depends|programs|launcher|docs|lintian|hardening|reproducible|configure
#   deb           build the package with CPack, unpack it into $PKG_STATE/root, check its file list
#   depends       the Depends computed from the binaries, and that apt can install the package
#   programs      the installed binaries load and run
#   launcher      desktop file, icon, AppStream metadata
#   docs          manual pages, copyright, changelog
#   lintian       lintian --pedantic finds no error and no warning
#   hardening     the binaries carry Debian's hardening (fortify, stack protector, relro, bind-now, PIE)
#   reproducible  two packages made with one SOURCE_DATE_EPOCH are the same bytes
#   configure     a fresh configure of the project finds every package Qt asks for
# lintian and hardening read what deb left in $PKG_STATE. The environment comes from CMake:
# PKG_BUILD_DIR, PKG_SOURCE_DIR, PKG_STATE, PKG_VERSION, PKG_RELEASE_DATE, PKG_MAINTAINER,
# PKG_APP_ID, PKG_PROGRAMS (space-separated names of the programs this build has).
set -uo pipefail

: "${PKG_BUILD_DIR:?}" "${PKG_SOURCE_DIR:?}" "${PKG_STATE:?}" "${PKG_VERSION:?}" "${PKG_APP_ID:?}"
: "${PKG_RELEASE_DATE:?}" "${PKG_MAINTAINER:?}"
read -r -a programs <<<"${PKG_PROGRAMS:-}"
root=$PKG_STATE/root
python=/usr/bin/python3
# The sizes of the PNG icons beside the SVG, in pixels.
icon_sizes=(16 22 24 32 48 64 128 256)
# The types the player plays, under every name shared-mime-info gives them on
# Debian 12 and 13 (Debian 13 calls a .wav audio/vnd.wave, Debian 12 audio/x-wav).
mime_types=(audio/mpeg audio/vnd.wave audio/wav audio/x-wav audio/aiff audio/x-aiff audio/x-aifc
  audio/flac audio/x-flac audio/ogg audio/x-vorbis+ogg audio/x-opus+ogg)
# The languages the launcher and the AppStream metadata speak besides English.
languages=(de es fr it ja nl pl pt ru zh_CN)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
has_program() {
  local p
  for p in "${programs[@]}"; do [ "$p" = "$1" ] && return 0; done
  return 1
}
the_deb() {
  local debs=("$PKG_STATE"/out/spectrum_"$PKG_VERSION"_*.deb)
  { [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } || { echo "no package in $PKG_STATE/out" >&2; exit 1; }
  echo "${debs[0]}"
}

step_deb() {
  rm -rf "$PKG_STATE"
  mkdir -p "$PKG_STATE/out"
  if ! cpack -G DEB --config "$PKG_BUILD_DIR/CPackConfig.cmake" -B "$PKG_STATE/out" \
      >"$PKG_STATE/cpack.log" 2>&1; then
    cat "$PKG_STATE/cpack.log" >&2
    fail "cpack -G DEB failed"
    finish
  fi
  local deb
  deb=$(the_deb)
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot unpack $deb"
  [ "$(dpkg-deb -f "$deb" Package)" = spectrum ] || fail "package name is not spectrum"
  [ "$(dpkg-deb -f "$deb" Version)" = "$PKG_VERSION" ] || fail "package version is not $PKG_VERSION"
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "$PKG_MAINTAINER" ] || fail "package maintainer is not $PKG_MAINTAINER"

  local expected=(
    "usr/share/applications/$PKG_APP_ID.desktop"
    "usr/share/icons/hicolor/scalable/apps/$PKG_APP_ID.svg"
    "usr/share/metainfo/$PKG_APP_ID.metainfo.xml"
    usr/share/man/man1/spectrum.1.gz
    usr/share/man/man1/spectrum-render.1.gz
    usr/share/doc/spectrum/copyright
    usr/share/doc/spectrum/changelog.gz
  )
  local p f size
  for p in "${programs[@]}"; do expected+=("usr/bin/$p"); done
  for size in "${icon_sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$PKG_APP_ID.png")
  done
  for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "package lacks /$f"
  done
  # Everything lives under /usr; a stray absolute path or build directory would show up here.
  local outside
  outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' || true)
  [ -z "$outside" ] || fail "package installs outside /usr: $outside"
  finish
}

step_depends() {
  local deb depends
  deb=$(the_deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # Package names only, one a line; alternatives and version constraints dropped.
  local names
  names=$(tr ',|' '\n' <<<"$depends" | sed -e 's/(.*)//' -e 's/^ *//' -e 's/ *$//' | sort -u)
  local wanted=()
  [ ${#programs[@]} -gt 0 ] && wanted+=(libc6)
  # The Qt SVG plugins draw the icon; whichever package holds them here must be named.
  local svg_plugins
  svg_plugins=$(dpkg-query -S '*/qt6/plugins/iconengines/libqsvgicon.so' | sed -n '1s/:.*//p')
  has_program spectrum && wanted+=(libpulse0 libqt6core6 libqt6dbus6 libqt6gui6 libqt6widgets6 "$svg_plugins")
  # The renderer's video goes through FFmpeg's libraries, named by their soname's version.
  has_program spectrum-render &&
    wanted+=(libsndfile1 'libavcodec[0-9]+' 'libavformat[0-9]+' 'libswscale[0-9]+')
  local w
  for w in "${wanted[@]}"; do
    # Debian 13 renamed some libraries for 64-bit time (libqt6core6t64): either name will do.
    grep -qxE -- "${w}(t64)?" <<<"$names" || fail "Depends lacks $w"
  done
  local recommends
  recommends=$(dpkg-deb -f "$deb" Recommends)
  if has_program spectrum; then
    local p
    for p in qt6-wayland qt6-gtk-platformtheme qt6-translations-l10n; do
      grep -qw -- "$p" <<<"$recommends" || fail "Recommends lacks $p"
    done
  fi
  # apt resolves the package against this system as `apt-get install ./spectrum_*.deb` would;
  # a dependency no repository or installed package satisfies makes it fail. Simulation only.
  local plan
  if ! plan=$(apt-get -s -o Debug::NoLocking=1 install "$deb" 2>&1); then
    echo "$plan" >&2
    fail "apt-get cannot install $deb"
  elif ! grep -q '^Inst spectrum ' <<<"$plan"; then
    echo "$plan" >&2
    fail "apt-get would not install spectrum"
  fi
  finish
}

step_programs() {
  local p
  for p in "${programs[@]}"; do
    local bin=$root/usr/bin/$p
    [ -x "$bin" ] || { fail "/usr/bin/$p is not executable"; continue; }
    local missing
    missing=$(ldd "$bin" | grep 'not found' || true)
    [ -z "$missing" ] || fail "/usr/bin/$p: libraries not found: $missing"
  done
  has_program spectrum-render && check_renderer
  has_program spectrum && check_player
  finish
}

check_renderer() {
  local bin=$root/usr/bin/spectrum-render work=$PKG_STATE/render
  mkdir -p "$work"
  # Names relative to $work, where the cases run: its path may hold a space.
  local -a cases=(
    "2|"
    "2|--bogus none.wav"
    "2|--levels"
    "2|--seconds"
    "1|--levels none.csv does-not-exist.wav"
  )
  local c rc args
  for c in "${cases[@]}"; do
    args=${c#*|}
    # shellcheck disable=SC2086 # the arguments are split on purpose
    (cd "$work" && exec "$bin" $args) >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" = "${c%%|*}" ] || fail "spectrum-render $args: exit $rc, expected ${c%%|*}"
    [ -s "$work/err" ] || fail "spectrum-render $args: nothing on standard error"
  done
  grep -q does-not-exist.wav "$work/err" || fail "spectrum-render does not name the missing file"
  local version
  version=$("$bin" --version)
  [ "$version" = "spectrum-render $PKG_VERSION" ] || fail "spectrum-render --version says '$version'"

  # A short generated tone goes all the way through the installed decoder.
  "$python" - "$work/tone.wav" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 1000 * n / 44100)))
                           for n in range(8820)))
EOF
  if "$bin" --levels "$work/levels.csv" "$work/tone.wav" 2>"$work/err"; then
    local header
    header=$(head -n 1 "$work/levels.csv")
    [ "$header" = "frame,time_ms,$(seq -s, -f 'b%g' 0 15)" ] ||
      fail "spectrum-render CSV header is '$header'"
  else
    cat "$work/err" >&2
    fail "spectrum-render cannot render a generated WAV file"
  fi
}

check_player() {
  local version
  version=$("$root/usr/bin/spectrum" --version)
  [ "$version" = "spectrum $PKG_VERSION" ] || fail "spectrum --version says '$version'"
  # With no file named, the player starts and waits in its file dialog. Still running after a
  # second means it loaded its libraries, Qt plugins and form, and came up without a sound
  # server.
  local work=$PKG_STATE/player
  mkdir -p "$work" && chmod 700 "$work"
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
    -u QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" HOME="$work" \
    PULSE_SERVER="unix:$work/no-server" "$root/usr/bin/spectrum" >"$work/out" 2>"$work/err" &
  local pid=$!
  sleep 1
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
  else
    wait "$pid"
    local rc=$?
    cat "$work/err" >&2
    fail "spectrum exited at start-up with status $rc"
  fi
}

step_launcher() {
  local desktop=$root/usr/share/applications/$PKG_APP_ID.desktop
  local icon=$root/usr/share/icons/hicolor/scalable/apps/$PKG_APP_ID.svg
  local metainfo=$root/usr/share/metainfo/$PKG_APP_ID.metainfo.xml

  local out
  { out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; } ||
    fail "desktop-file-validate: ${out:-failed}"
  local exec_line icon_line
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  icon_line=$(sed -n 's/^Icon=//p' "$desktop")
  # The file manager's "Open With" passes one file; with none the program asks for it.
  [ "$exec_line" = "spectrum %f" ] || fail "desktop file runs '$exec_line', expected 'spectrum %f'"
  has_program spectrum && { [ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line not installed"; }
  [ "$icon_line" = "$PKG_APP_ID" ] || fail "desktop file icon is '$icon_line'"
  grep -qx 'Categories=AudioVideo;Audio;Player;' "$desktop" || fail "desktop file categories"
  local declared type lang key
  declared=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n')
  for type in "${mime_types[@]}"; do
    grep -qxF "$type" <<<"$declared" || fail "desktop file does not declare $type"
  done
  for lang in "${languages[@]}"; do
    for key in Name GenericName Comment; do
      grep -q "^${key}\[$lang\]=." "$desktop" || fail "desktop file has no ${key}[$lang]"
    done
  done
  # It is offered under "Open With", never made the default: no MIME defaults in the package.
  local defaults
  defaults=$(find "$root" -name '*mimeapps.list' -o -name 'defaults.list')
  [ -z "$defaults" ] || fail "package sets default applications: $defaults"

  # Each PNG icon is a PNG of its size.
  local size png
  for size in "${icon_sizes[@]}"; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$PKG_APP_ID.png
    [ "$(file -b "$png" | cut -d, -f1,2)" = "PNG image data, $size x $size" ] ||
      fail "$png is not a $size x $size PNG: $(file -b "$png")"
  done

  # The icon is a well-formed SVG, and the copy compiled into the player is the same file.
  "$python" - "$icon" "$PKG_SOURCE_DIR/data/icon.qrc" "$PKG_APP_ID.svg" <<'EOF' || fail "icon"
import sys, xml.etree.ElementTree as ET
svg = ET.parse(sys.argv[1]).getroot()
assert svg.tag == "{http://www.w3.org/2000/svg}svg", svg.tag
files = [f.text for f in ET.parse(sys.argv[2]).getroot().iter("file")]
assert sys.argv[3] in files, files
EOF

  # --no-net: the URLs are not fetched; everything else, pedantic hints included, is checked.
  out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
  local issues
  issues=$(grep -E '^[EWIP]: ' <<<"$out" | grep -v -e ' cid-contains-uppercase-letter$' || true)
  [ -z "$issues" ] || fail "appstreamcli validate --pedantic: $issues"
  mime_types="${mime_types[*]}" languages="${languages[*]}" \
    "$python" - "$metainfo" "$PKG_APP_ID" "$PKG_VERSION" "$PKG_RELEASE_DATE" "${programs[@]}" <<'EOF' ||
import os, sys, xml.etree.ElementTree as ET
mime_types, languages = os.environ["mime_types"], os.environ["languages"]
c = ET.parse(sys.argv[1]).getroot()
app_id, version, date, programs = sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
assert c.findtext("id") == app_id, c.findtext("id")
assert c.findtext("launchable[@type='desktop-id']") == app_id + ".desktop"
assert c.findtext("project_license") == "GPL-3.0-or-later", c.findtext("project_license")
assert c.findtext("metadata_license") == "CC0-1.0", c.findtext("metadata_license")
assert (c.findtext("developer/name") or c.findtext("developer_name") or "").strip(), "no developer"
images = [i.text for i in c.iter("image")]
assert any(i and i.endswith("/docs/screenshot.png") for i in images), f"no screenshot in {images}"
releases = [(r.get("version"), r.get("date")) for r in c.iter("release")]
assert (version, date) in releases, f"no release {version} of {date} in {releases}"
binaries = [b.text for b in c.iter("binary")]
for p in programs:
    assert p in binaries, f"{p} not in provides {binaries}"
types = {m.text for m in c.iter("mediatype")}
wanted = set(mime_types.split())
assert types == wanted, f"provides media types {sorted(types)}, expected {sorted(wanted)}"
lang_key = "{http://www.w3.org/XML/1998/namespace}lang"
for lang in languages.split():
    assert any(s.get(lang_key) == lang for s in c.findall("summary")), f"no summary in {lang}"
    paragraphs = [p for p in c.find("description") if p.get(lang_key) == lang]
    assert len(paragraphs) >= 2, f"description in {lang} has {len(paragraphs)} paragraphs"
EOF
    fail "metainfo"
  finish
}

render_page() {
  zcat "$root/usr/share/man/man1/$1.1.gz" | groff -man -Tascii -P -cbou 2>/dev/null
}

step_docs() {
  local page
  for page in spectrum spectrum-render; do
    local gz=$root/usr/share/man/man1/$page.1.gz
    gzip -t "$gz" || { fail "$page.1.gz is not gzip"; continue; }
    local warnings rendered
    warnings=$(zcat "$gz" | groff -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "$page(1) warnings: $warnings"
    rendered=$(render_page "$page")
    grep -q "^NAME" <<<"$rendered" || fail "$page(1) has no NAME section"
    grep -qE "^ +$page - " <<<"$rendered" || fail "$page(1) NAME line does not name $page"
    grep -q "Spectrum $PKG_VERSION" <<<"$rendered" || fail "$page(1) does not carry version $PKG_VERSION"
    grep -q "$PKG_RELEASE_DATE" <<<"$rendered" || fail "$page(1) does not carry date $PKG_RELEASE_DATE"
    # mandoc's checker is stricter than groff's: any warning (or error) it reports fails.
    warnings=$(zcat "$gz" | mandoc -man -Tlint -W warning 2>&1)
    [ -z "$warnings" ] || fail "mandoc -Tlint $page(1): $warnings"
  done

  local doc=$root/usr/share/doc/spectrum
  # Machine-readable copyright (DEP-5): the format line, and a licence for every Files stanza.
  head -n 1 "$doc/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
  grep -q '^License: GPL-3+$' "$doc/copyright" || fail "copyright names no GPL-3+ licence"
  grep -q '/usr/share/common-licenses/GPL-3' "$doc/copyright" || fail "copyright does not point to GPL-3"
  local first
  first=$(zcat "$doc/changelog.gz" | head -n 1)
  [ "$first" = "spectrum ($PKG_VERSION) unstable; urgency=medium" ] ||
    fail "changelog starts '$first', not with version $PKG_VERSION"
  zcat "$doc/changelog.gz" | grep -q "^ -- $PKG_MAINTAINER  .*$(date -u -R -d "$PKG_RELEASE_DATE 12:00" | cut -c1-16)" ||
    fail "changelog trailer lacks $PKG_MAINTAINER or $PKG_RELEASE_DATE"

  # Every option a program's help names is documented in its page.
  local program
  for program in spectrum spectrum-render; do
    has_program "$program" || continue
    local usage flag page_text
    usage=$("$root/usr/bin/$program" --help)
    page_text=$(render_page "$program")
    local flags
    flags=$(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u)
    [ -n "$flags" ] || fail "$program's usage names no options: $usage"
    for flag in $flags; do
      grep -q -- "$flag" <<<"$page_text" || fail "$program(1) does not document $flag"
    done
  done
  finish
}

step_lintian() {
  local out tmp=$PKG_STATE/lintian-tmp
  # lintian leaves temporaries (mldbm-elf-*) in TMPDIR: here, removed after.
  mkdir -p "$tmp"
  out=$(TMPDIR=$tmp lintian --pedantic --fail-on none "$(the_deb)" 2>&1) ||
    { rm -rf "$tmp"; fail "lintian did not run: $out"; }
  rm -rf "$tmp"
  echo "$out"
  local bad
  bad=$(grep -E '^[EW]: ' <<<"$out" || true)
  [ -z "$bad" ] || fail "lintian --pedantic: $bad"
  finish
}

# What dpkg-buildflags' hardening=+all leaves in an ELF program, read with readelf.
step_hardening() {
  if [ "${PKG_HARDENED:-1}" != 1 ]; then
    echo "SKIP: this build has no hardening flags (a sanitizer build, or SPECTRUM_HARDENING=OFF)"
    exit 77
  fi
  local p
  for p in "${programs[@]}"; do
    local bin=$root/usr/bin/$p dynamic headers symbols
    dynamic=$(readelf -dW "$bin")
    headers=$(readelf -lW "$bin")
    symbols=$(readelf --dyn-syms -W "$bin")
    grep -qE 'FLAGS_1.*\bPIE\b' <<<"$dynamic" || fail "$p is not PIE"
    grep -qE '\(FLAGS\).*\bBIND_NOW\b|FLAGS_1.*\bNOW\b' <<<"$dynamic" || fail "$p is not bind-now"
    grep -q 'GNU_RELRO' <<<"$headers" || fail "$p has no RELRO segment"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$p has no stack protector"
    grep -qE '__[a-z0-9_]+_chk\b' <<<"$(grep -v __stack_chk <<<"$symbols")" ||
      fail "$p calls no fortified function"
  done
  finish
}

# The same build tree packed twice, a second apart, with one SOURCE_DATE_EPOCH: every byte the
# same. (The binaries themselves map the build folders away; see cmake/DebianBuildFlags.cmake.)
step_reproducible() {
  local work=$PKG_STATE-repro epoch
  epoch=$(date -u -d "$PKG_RELEASE_DATE 12:00" +%s)
  rm -rf "$work"
  local n
  for n in 1 2; do
    mkdir -p "$work/$n"
    SOURCE_DATE_EPOCH=$epoch cpack -G DEB --config "$PKG_BUILD_DIR/CPackConfig.cmake" \
      -B "$work/$n" >"$work/cpack-$n.log" 2>&1 || { cat "$work/cpack-$n.log" >&2; fail "cpack failed"; finish; }
    [ "$n" = 1 ] && sleep 1.1
  done
  local a b
  a=$(echo "$work"/1/spectrum_*.deb)
  b=$(echo "$work"/2/spectrum_*.deb)
  cmp "$a" "$b" || fail "two packages of one build differ"
  # Every file in the package is dated SOURCE_DATE_EPOCH at the latest.
  local newer
  newer=$(dpkg-deb --fsys-tarfile "$a" | tar -tv --full-time | awk -v e="$(date -u -d "@$epoch" '+%F %T')" \
    '($4 " " $5) > e {print $6}')
  [ -z "$newer" ] || fail "files dated after SOURCE_DATE_EPOCH: $newer"
  rm -rf "$work"
  finish
}

# Configure output of a scratch build: Qt looks for optional packages (XKB and others) and says
# "Could NOT find" for each one that install-deps.sh left out.
step_configure() {
  local work=$PKG_STATE-configure out
  rm -rf "$work"
  out=$(cmake -S "$PKG_SOURCE_DIR" -B "$work" 2>&1) || fail "configure failed: $out"
  local missing
  missing=$(grep 'Could NOT find' <<<"$out" || true)
  [ -z "$missing" ] || fail "configure: $missing"
  rm -rf "$work"
  finish
}

steps="deb|depends|programs|launcher|docs|lintian|hardening|reproducible|configure"
case "${1:-}" in
  deb | depends | programs | launcher | docs | lintian | hardening | reproducible | configure)
    "step_$1" ;;
  *) echo "usage: $0 $steps" >&2; exit 2 ;;
esac
