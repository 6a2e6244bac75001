#!/usr/bin/env bash
# Time and peak memory of the audio batch commands on one long recording.
# Usage: scripts/bench-long-audio.sh [HOURS] [WORKDIR]
#
# Builds the release command line (build/bench), creates a project in WORKDIR
# (default /tmp/stridula-long-audio; removed and made anew) whose audio folder
# holds one stereo 16-bit 48 kHz recording of HOURS hours of noise (default
# 3.6: about 2.5 GB, so that its 24-bit copy stays below the 4 GiB limit of a
# WAVE file), then runs "Change Bit-Depth" (to 24-bit), "FFT-Bandpass Filter
# Audio Files" and "Split Tracks" on it and prints, for each, the wall time and
# the peak resident memory as /usr/bin/time reports them. Needs about 2.5 times
# the recording's size of free disk space.
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-3.6}
work=${2:-/tmp/stridula-long-audio}

scripts/build.sh bench >/dev/null
bin=$PWD/build/bench/bin/stridula

rm -rf "$work"
mkdir -p "$work"
project=$("$bin" project create "$work" Long)
waves=$work/Long/Waves
python3 - "$waves/long.wav" "$hours" <<'EOF'
import os, struct, sys
path, hours = sys.argv[1], float(sys.argv[2])
rate, channels, bits = 48000, 2, 16
frames = int(hours * 3600 * rate)
data = frames * channels * bits // 8
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits) +
            b"data" + struct.pack("<I", data))
    block = os.urandom(1 << 22)
    left = data
    while left > 0:
        n = min(left, len(block))
        f.write(block[:n])
        left -= n
EOF
size=$(stat -c %s "$waves/long.wav")
echo "recording: $(python3 -c "print(round($size / 1e9, 2))") GB, $hours h, stereo 16-bit 48 kHz"

measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$bin" batch "$@" --project "$project" --a long.wav >/dev/null
  read -r seconds kb <"$work/time.txt"
  printf '%-22s %8.1f s  peak %6d MB\n' "$label" "$seconds" $((kb / 1024))
}
measure "Change Bit-Depth" "Change Bit-Depth" --set "New Bit-Depth=24 Bit PCM" "Overwrite files=FALSE"
rm -rf "$waves/Bit-Depth-filtered"
measure "FFT-Bandpass Filter" "FFT-Bandpass Filter Audio Files" --set "Bottom Frequency Hz=1000" "Top Frequency Hz=8000" \
  "Overwrite files=FALSE"
rm -rf "$waves/FFTBandpass-filtered"
measure "Split Tracks" "Split Tracks" --answer "Directory Name=Split"
rm -rf "$work"
