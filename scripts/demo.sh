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
echo "Batch commands:"
"$bin" commands
