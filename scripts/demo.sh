#!/usr/bin/env bash
# Builds Stridula and starts it on a demo project that it creates itself:
# a project with the bundled field recordings in its audio folder.
# Usage: scripts/demo.sh [FOLDER]   (default: ./demo)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release
bin=build/release/bin/stridula

parent=${1:-demo}
mkdir -p "$parent"
parent=$(cd "$parent" && pwd)
srp="$parent/Stridula Demo/Stridula Demo.srp"
if [ ! -f "$srp" ]; then
  srp=$("$bin" project create "$parent" "Stridula Demo")
  cp data/recordings/*.wav "$parent/Stridula Demo/Waves/"
fi

echo "Demo project: $srp"
"$bin" project info "$srp"
echo
echo "Recordings:"
ls -l "$parent/Stridula Demo/Waves/"
echo
echo "Headers:"
for f in "$parent/Stridula Demo/Waves/"*.wav; do
  echo "== $(basename "$f")"
  "$bin" header "$f" | tr '\n' ' '
  echo
done
echo
echo "Spectrogram of the spinetail recording (first 10 s):"
"$bin" matrix "$parent/Stridula Demo/Waves/maad_spinetail.wav" --dt 441000 --out "$parent/spinetail.npy" | tail -1
echo "  written to $parent/spinetail.npy"
echo
echo "Batch commands:"
"$bin" commands
