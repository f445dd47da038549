#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the tests need, checks the format of the C++ sources and the
# shell scripts, builds the programs in Release with warnings as errors (with
# GCC in build-release-gcc/ and clang in build-release-clang/), then builds
# and runs the whole suite twice: a normal build (build/) and one with
# AddressSanitizer and UBSan (build-asan/); then the threaded tests under
# ThreadSanitizer (build-tsan/) and the fuzz targets (build-fuzz/). Warnings
# are errors in all but the fuzz build. Ends with how many tests were
# skipped, and why.
#
# Run it as yourself: sudo is used only to install missing packages, and not
# at all when nothing is missing. The tests start every server they need
# (X, Wayland, PulseAudio, PipeWire, D-Bus) and leave the desktop session
# they run in alone; the run's home and temporary folders are its own and
# go when it ends, and so does any process a test left.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh test

# Run with sudo in another account's clone, git refuses the folder
# ("dubious ownership"); this command trusts its own clone, by name.
git() { command git -c safe.directory="$root" "$@"; }

# The run's own session: a home, per-user and temporary folders in a folder
# of its own, and none of the desktop's servers in reach (each test starts
# its own). Every process the run starts carries SPECTRUM_TEST_RUN, so those
# a test left behind (killed at its timeout, or the run interrupted) are
# found and stopped by their PIDs at the end.
run=$(mktemp -d /tmp/spectrum-run.XXXXXX)
mkdir -p "$run/home/.config" "$run/home/.cache" "$run/home/.local/share" \
  "$run/home/.local/state" "$run/tmp"
mkdir -m 700 "$run/runtime"
export SPECTRUM_TEST_RUN=$run HOME=$run/home TMPDIR=$run/tmp XDG_RUNTIME_DIR=$run/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
export PYTHONDONTWRITEBYTECODE=1
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS PULSE_SERVER \
  XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME
summary=$run/summary.txt
: > "$summary"

# The PIDs of the processes that carry this run's marker (read from /proc:
# a minimal system may have no ps).
left_behind() {
  local dir pid
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" = $$ ] && continue
    tr '\0' '\n' 2>/dev/null < "$dir/environ" | grep -qxF "SPECTRUM_TEST_RUN=$run" &&
      echo "$pid"
  done
  return 0
}
finish() {
  local status=$? pids pid
  trap - EXIT INT TERM
  mapfile -t pids < <(left_behind)
  if [ ${#pids[@]} -gt 0 ]; then
    echo "test.sh: stopping what the tests left running:" >&2
    for pid in "${pids[@]}"; do
      echo "  $pid $(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline" | cut -c1-100)" >&2
    done
    kill "${pids[@]}" 2>/dev/null || true
    sleep 1
    kill -9 "${pids[@]}" 2>/dev/null || true
  fi
  if [ -s "$summary" ]; then
    echo
    echo "== skipped tests"
    cat "$summary"
  fi
  rm -rf "$run"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The tracked C++ sources must be laid out as .clang-format says, and every
# tracked shell script (known by its name or its first line) must pass the
# shell linter.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
git ls-files -z | while IFS= read -r -d '' f; do
  case ${f##*/} in
    *.sh) printf '%s\0' "$f" ;;
    *.*) ;;
    *) if head -n 1 "$f" | grep -q '^#!.*sh$'; then printf '%s\0' "$f"; fi ;;
  esac
done | xargs -0 shellcheck

jobs=$(nproc)

# The programs as the README's Install builds them, in Release, where the
# optimiser finds faults a debug build does not (-Wrestrict, -Wstringop-*),
# with both compilers.
release() {
  local dir=$1; shift
  env "$@" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSPECTRUM_TESTS=OFF \
    -DSPECTRUM_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
}
release build-release-gcc CC=gcc CXX=g++
release build-release-clang CC=clang CXX=clang++

# Each test stage configures the tests on (whatever an earlier configure left
# in its cache), builds what it runs and reports its skipped tests.
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DSPECTRUM_WERROR=ON -DSPECTRUM_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest_stage "$dir" -j "$jobs"
}
ctest_stage() {
  local dir=$1; shift
  local report=$run/$dir.xml
  ctest --test-dir "$dir" --output-on-failure --timeout 600 --no-tests=error \
    --output-junit "$report" "$@"
  /usr/bin/python3 -B scripts/skipped-tests.py "$dir" "$report" >> "$summary"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUM_SANITIZE=OFF -DSPECTRUM_TSAN=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSPECTRUM_SANITIZE=ON -DSPECTRUM_TSAN=OFF

# ThreadSanitizer (build-tsan/) over the tests labelled "threads": the
# library's decode, feed and caller threads sharing the queue, the history
# and the stream's state, with the server running, killed or frozen. Only
# those tests' programs are built, and they run four at a time: the sanitizer
# slows every call, and more at once would push the library's connect past
# its deadline. The suppressions cover libpulse's own internals and nothing
# else.
tsan_targets=(bass_playback_tests test_support_tests)
cmake -S . -B build-tsan -DSPECTRUM_WERROR=ON -DSPECTRUM_TESTS=ON -DSPECTRUM_SANITIZE=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUM_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp halt_on_error=0 second_deadlock_stack=1" \
  ctest_stage build-tsan -j 4 -L threads

# A fourth build, with clang: the fuzz targets only, each run for a few seconds.
fuzz/run.sh 5
