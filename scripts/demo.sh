#!/usr/bin/env bash
# Builds Stridula and tours its command line on the demo project (the one
# ./run opens; created by scripts/demo-project.sh when missing).
# Usage: scripts/demo.sh [FOLDER]   (default: ./demo)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release
bin=build/release/bin/stridula

srp=$(scripts/demo-project.sh "$bin" "${1:-demo}")
waves="$(dirname "$srp")/Waves"
echo "Demo project: $srp"
"$bin" project info "$srp"
echo
echo "Recordings:"
ls -lR "$waves"
echo
echo "Headers:"
for f in "$waves"/*/*.wav; do
  echo "== $(basename "$f")"
  "$bin" header "$f" | tr '\n' ' '
  echo
done
echo
echo "Spectrogram of the spinetail recording (first 10 s):"
out="$(dirname "$(dirname "$srp")")/spinetail.npy"
"$bin" matrix "$waves/Field Recordings/maad_spinetail.wav" --dt 441000 --out "$out" | tail -1
echo "  written to $out"
echo
echo "Batch commands:"
"$bin" commands
