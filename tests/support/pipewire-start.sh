#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start a private PipeWire (pipewire + wireplumber + pipewire-pulse, on a private D-Bus session
# bus) with one null sink "e2e" as the default sink, so a libpulse client plays through
# PipeWire's PulseAudio server exactly as on a current desktop; "e2e.monitor" records it.
# Works as root, no sound card, no systemd. Debian packages: pipewire pipewire-pulse wireplumber
# pipewire-bin dbus pulseaudio-utils (for pactl). E2E_SINK_ARGS, when set, are further arguments
# of the null sink (as for pulse-start.sh; PipeWire needs none by default).
# Usage: pipewire-start.sh STATE_DIR
# Writes STATE_DIR/pipewire.pids (one PID a line); prints PULSE_SERVER=unix:STATE_DIR/pw/pulse/native
set -eu
mkdir -p "$1"; dir=$(cd "$1" && pwd)
mkdir -p "$dir/pw" "$dir/pwhome"; chmod 700 "$dir/pw"
cat > "$dir/pipewire-run.sh" <<'RUN'
#!/bin/bash
# Runs inside dbus-run-session: the three daemons, each PID noted for pipewire-stop.sh.
d=$1
echo "$$" >> "$d/pipewire.pids"
pipewire > "$d/pipewire.log" 2>&1 & echo $! >> "$d/pipewire.pids"
for _ in $(seq 1 100); do [ -S "$d/pw/pipewire-0" ] && break; sleep 0.05; done
wireplumber > "$d/wireplumber.log" 2>&1 & echo $! >> "$d/pipewire.pids"
pipewire-pulse > "$d/pipewire-pulse.log" 2>&1 & echo $! >> "$d/pipewire.pids"
wait
RUN
chmod +x "$dir/pipewire-run.sh"
: > "$dir/pipewire.pids"
env -i PATH="$PATH" HOME="$dir/pwhome" XDG_RUNTIME_DIR="$dir/pw" XDG_CONFIG_HOME="$dir/pwhome/.config" \
    dbus-run-session -- "$dir/pipewire-run.sh" "$dir" > "$dir/dbus-run-session.log" 2>&1 &
echo $! >> "$dir/pipewire.pids"
export PULSE_SERVER="unix:$dir/pw/pulse/native"
for _ in $(seq 1 200); do            # up to 10 s for the pulse server, then the sink
    if pactl info >/dev/null 2>&1; then
        # The session manager must be up before a sink is worth making: it links streams to it.
        for _ in $(seq 1 100); do pactl list short clients 2>/dev/null | grep -q wireplumber && break; sleep 0.05; done
        read -ra sink_args <<<"${E2E_SINK_ARGS-}"
        pactl load-module module-null-sink sink_name=e2e rate=48000 \
            sink_properties=device.description=e2e "${sink_args[@]}" >/dev/null
        # The default is kept in the session manager's metadata, which it makes a moment after
        # it connects: until then the pulse server refuses to set it ("Not supported").
        for _ in $(seq 1 200); do
            if pactl set-default-sink e2e 2>"$dir/set-default.err" &&
                [ "$(pactl get-default-sink 2>/dev/null)" = e2e ]; then
                echo "PULSE_SERVER=$PULSE_SERVER"; exit 0
            fi
            sleep 0.05
        done
        echo "pipewire made no default sink: $(cat "$dir/set-default.err")" >&2
        "$(dirname "$0")/pipewire-stop.sh" "$dir"
        exit 1
    fi
    sleep 0.05
done
echo "pipewire did not start:" >&2; tail -n 5 "$dir"/pipewire*.log "$dir"/wireplumber.log >&2
"$(dirname "$0")/pipewire-stop.sh" "$dir"
exit 1
