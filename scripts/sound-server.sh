#!/usr/bin/env bash
# Starts or stops a private PulseAudio server with one null sink, for the sound
# tests: what is played into the sink can be recorded from its monitor, which
# is also the default input. PortAudio reaches it through ALSA's pulse plugin.
#
#   scripts/sound-server.sh start DIR   server state under DIR; DIR/env holds the
#                                       variables a client needs (sourced by tests)
#   scripts/sound-server.sh stop DIR    stops it and removes DIR
#
# The sink runs at 48000 Hz, one channel. A start that fails says why and exits 1.
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

stop_server() {
  if [ -f "$dir/pulse.pid" ]; then
    pid=$(cat "$dir/pulse.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

case "$cmd" in
  start)
    for tool in pulseaudio pactl parecord paplay; do
      command -v "$tool" >/dev/null || { echo "sound-server: '$tool' is missing (scripts/install-deps.sh installs pulseaudio and pulseaudio-utils)" >&2; exit 1; }
    done
    [ -n "$(find /usr/lib -name 'libasound_module_pcm_pulse.so' -print -quit 2>/dev/null)" ] || {
      echo "sound-server: ALSA's pulse plugin is missing (package libasound2-plugins)" >&2; exit 1; }
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir/run" "$dir/home"
    dir=$(cd "$dir" && pwd)
    cat > "$dir/default.pa" <<PA
load-module module-native-protocol-unix socket=$dir/run/native auth-anonymous=1
load-module module-null-sink sink_name=stridula_null rate=48000 channels=1 format=s32le
set-default-sink stridula_null
set-default-source stridula_null.monitor
PA
    cat > "$dir/alsa.conf" <<ALSA
</usr/share/alsa/alsa.conf>
pcm.!default { type pulse }
ctl.!default { type pulse }
ALSA
    # Runs as root in CI: PulseAudio warns but serves a private session.
    XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" pulseaudio -n -F "$dir/default.pa" --daemonize=no \
      --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=file:"$dir/pulse.log" \
      >/dev/null 2>&1 &
    echo $! > "$dir/pulse.pid"
    for _ in $(seq 100); do
      if PULSE_SERVER="unix:$dir/run/native" pactl info >/dev/null 2>&1; then
        cat > "$dir/env" <<ENV
export PULSE_SERVER=unix:$dir/run/native
export XDG_RUNTIME_DIR=$dir/run
export ALSA_CONFIG_PATH=$dir/alsa.conf
export STRIDULA_SOUND_SINK=stridula_null
ENV
        echo "sound-server: PulseAudio with null sink 'stridula_null' at unix:$dir/run/native"
        exit 0
      fi
      if ! kill -0 "$(cat "$dir/pulse.pid")" 2>/dev/null; then break; fi
      sleep 0.1
    done
    echo "sound-server: PulseAudio did not start; its log ($dir/pulse.log):" >&2
    tail -20 "$dir/pulse.log" >&2 2>/dev/null || true
    stop_server
    exit 1
    ;;
  stop)
    stop_server
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
