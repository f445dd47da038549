#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the tests need, checks the format of the C++ sources and the
# shell scripts, then builds and runs the whole suite twice: a normal build
# (build/) and one with AddressSanitizer and UBSan (build-asan/); then the
# threaded tests under ThreadSanitizer (build-tsan/) and the fuzz targets
# (build-fuzz/). Warnings are errors in all but the fuzz build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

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
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DSPECTRUM_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUM_SANITIZE=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSPECTRUM_SANITIZE=ON

# ThreadSanitizer (build-tsan/) over the tests labelled "threads": the
# library's decode, feed and caller threads sharing the queue, the history
# and the stream's state, with the server running, killed or frozen. Only
# those tests' programs are built, and they run four at a time: the sanitizer
# slows every call, and more at once would push the library's connect past
# its deadline. The suppressions cover libpulse's own internals and nothing
# else.
tsan_targets=(bass_playback_tests test_support_tests)
cmake -S . -B build-tsan -DSPECTRUM_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPECTRUM_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp halt_on_error=0 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j 4 --timeout 600 -L threads \
    --no-tests=error

# A fourth build, with clang: the fuzz targets only, each run for a few seconds.
fuzz/run.sh 5
