#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/
# and runs each for SECONDS on a corpus seeded from generated files. The
# corpus grows in build-fuzz/corpus/TARGET across runs; a crash, a leak or a
# slow input stops the run with its input saved in build-fuzz/artifacts/.
# Usage: fuzz/run.sh SECONDS [TARGET...]   (default: every target)
# FUZZ_JOBS=N runs N fuzzing processes per target.
set -euo pipefail
secs=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
cd "$(dirname "$0")/.."
out=build-fuzz

CC=clang CXX=clang++ cmake -S fuzz -B "$out" >/dev/null
cmake --build "$out" -j "$(nproc)"

rm -rf "$out/seeds"
"$out/fuzz_seeds" "$out/seeds"

if [ $# -eq 0 ]; then
    mapfile -t targets < "$out/targets.txt"
else
    targets=("$@")
fi
jobs=${FUZZ_JOBS:-1}
for t in "${targets[@]}"; do
    name=${t#fuzz_}
    corpus="$out/corpus/$name"
    artifacts="$out/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    echo "== fuzz_$name for ${secs}s"
    args=(-max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536
          -print_final_stats=1 -artifact_prefix="$artifacts/")
    if [ "$jobs" -gt 1 ]; then
        args+=(-fork="$jobs")
    fi
    log="$out/logs/$name.log"
    mkdir -p "$out/logs"
    # Leaks are checked: a leak found while fuzzing fails like a crash. Whole
    # stacks, so that the codec libraries' own leaks (tests/support/
    # LibraryLeaks.cpp), made in functions built without frame pointers, are
    # told from ours by the library call they come from.
    if ! ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "$out/fuzz_$name" "${args[@]}" "$corpus" "$out/seeds/$name" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz_$name FAILED; input in $artifacts/, log in $log" >&2
        exit 1
    fi
    # The last progress line: executions, coverage, corpus.
    grep -E '^#[0-9]+' "$log" | tail -n 1
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
done
