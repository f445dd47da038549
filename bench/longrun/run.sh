#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long run: the real player plays a long file on a private Xvfb and a
# private PulseAudio for SECONDS (default 1800) while its resident memory and
# CPU time are sampled every 10 s. Reports the memory growth after warm-up,
# the CPU use early and late in the run, the server's underruns after
# warm-up, whether it is still heard at the end, and the exit on close.
# Not part of CI. Results go to BUILD/longrun/ (samples.csv, summary.txt).
# Usage: bench/longrun/run.sh [SECONDS] [BUILD]   (BUILD defaults to build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
secs=${1:-1800}
build=$(cd "${2:-$root/build}" && pwd)
support=$root/tests/support
player=$build/spectrum
[ -x "$player" ] || { echo "no $player: build the player first" >&2; exit 2; }
warm=60       # s before the memory baseline is taken
interval=10   # s between samples
window=$(( secs / 6 < 300 ? secs / 6 : 300 ))  # s of CPU compared early and late
out=$build/longrun
mkdir -p "$out"

st=$(mktemp -d /tmp/longrun.XXXXXX)
app=; rec=
cleanup() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
    if [ -n "$rec" ]; then kill "$rec" 2>/dev/null || true; fi
    # shellcheck source=../../tests/support/processes.sh
    . "$support/processes.sh"
    stop_pidfile "$st/pulse.pid" pulseaudio
    "$support/xvfb-stop.sh" "$st" || true
    cp "$st/pulse.log" "$out/pulse.log" 2>/dev/null || true
    rm -rf "$st"
}
trap cleanup EXIT

echo "making $((secs + 120)) s of sound" >&2
/usr/bin/python3 "$here/make-long-wav.py" "$st/long.wav" $((secs + 120))

DISPLAY=$("$support/xvfb-start.sh" "$st")
export DISPLAY
# The support script's daemon, but logging at debug level: that is where
# PulseAudio reports each underrun of a client's stream.
mkdir -p "$st/pulse" "$st/home"; chmod 700 "$st/pulse"
HOME="$st/home" XDG_RUNTIME_DIR="$st" PULSE_RUNTIME_PATH="$st/pulse" \
pulseaudio -n --daemonize=no --system=no --use-pid-file=no \
    --exit-idle-time=-1 --disallow-exit \
    -L "module-null-sink sink_name=e2e rate=48000 sink_properties=device.description=e2e norewinds=1" \
    -L 'module-native-protocol-unix auth-anonymous=1' \
    --log-target=file:"$st/pulse.log" --log-level=debug >"$st/pulse.out" 2>&1 &
echo $! > "$st/pulse.pid"
export PULSE_SERVER="unix:$st/pulse/native"
for _ in $(seq 1 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null

export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -m 700 "$st/xdg"; export XDG_RUNTIME_DIR="$st/xdg"

"$player" -- "$st/long.wav" >"$out/stdout.txt" 2>"$out/stderr.txt" &
app=$!
win=$("$support/wait-window.sh" '^Spectrum$' 20 "$app")

underruns() { grep -c -E '(Implicit|Actual) underrun of' "$st/pulse.log" || true; }
echo "t_s,rss_kb,cpu_ticks" > "$out/samples.csv"
start=$(date +%s)
base_underruns=
while :; do
    t=$(( $(date +%s) - start ))
    [ -d "/proc/$app" ] || { echo "the player exited during the run" >&2; exit 1; }
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app/status")
    cpu=$(awk '{print $14 + $15}' "/proc/$app/stat")
    echo "$t,$rss,$cpu" >> "$out/samples.csv"
    if [ -z "$base_underruns" ] && [ "$t" -ge "$warm" ]; then base_underruns=$(underruns); fi
    [ "$t" -ge "$secs" ] && break
    sleep "$interval"
done
late_underruns=$(( $(underruns) - ${base_underruns:-0} ))

# Still heard at the end?
parec -d e2e.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 > "$st/tail.raw" &
rec=$!
sleep 3
kill "$rec"; wait "$rec" 2>/dev/null || true; rec=
heard=$("$support/tone-check.py" "$st/tail.raw" || true)

closed_at=$(date +%s%N)
"$support/wm-delete.py" "$win"
code=timeout
for _ in $(seq 1 100); do
    if ! kill -0 "$app" 2>/dev/null; then wait "$app" && code=0 || code=$?; break; fi
    sleep 0.05
done
close_ms=$(( ($(date +%s%N) - closed_at) / 1000000 ))
app=

/usr/bin/python3 - "$out/samples.csv" "$warm" "$window" "$(getconf CLK_TCK)" \
    "$late_underruns" "$heard" "$code" "$close_ms" <<'PY' | tee "$out/summary.txt"
import csv, sys
path, warm, window, hz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
underruns, heard, code, close_ms = sys.argv[5], sys.argv[6], sys.argv[7], sys.argv[8]
rows = [(int(r["t_s"]), int(r["rss_kb"]), int(r["cpu_ticks"])) for r in csv.DictReader(open(path))]
after = [r for r in rows if r[0] >= warm]
base, end = after[0], rows[-1]
peak = max(r[1] for r in after)
def cpu(lo, hi):
    a = min((r for r in rows if r[0] >= lo), key=lambda r: r[0])
    b = max((r for r in rows if r[0] <= hi), key=lambda r: r[0])
    return 100.0 * (b[2] - a[2]) / hz / max(b[0] - a[0], 1)
early = cpu(warm, warm + window)
late = cpu(end[0] - window, end[0])
print(f"run: {end[0]} s, {len(rows)} samples; warm-up {warm} s")
print(f"rss: {base[1]} kB at {base[0]} s, {end[1]} kB at the end, peak {peak} kB; "
      f"growth {end[1] - base[1]} kB (peak - base {peak - base[1]} kB)")
print(f"cpu: {early:.2f} % over {warm}-{warm + window} s, {late:.2f} % over the last {window} s "
      f"(late / early {late / early if early else float('nan'):.3f})")
print(f"underruns after warm-up: {underruns}")
print(f"heard at the end: {heard}")
print(f"close: exit {code} after {close_ms} ms")
PY
