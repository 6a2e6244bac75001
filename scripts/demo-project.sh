#!/usr/bin/env bash
# Prints the path of the demo project's file, creating the project first when
# it is not there: the one demo location and the one way to make it, shared by
# ./run and scripts/demo.sh. Needs a built command line.
# Usage: scripts/demo-project.sh STRIDULA_BINARY [DEMO_PARENT_FOLDER]  (default: ./demo)
set -euo pipefail
bin=$1
parent=${2:-demo}
mkdir -p "$parent"
parent=$(cd "$parent" && pwd)
srp="$parent/Stridula Demo/Stridula Demo.srp"
if [ ! -f "$srp" ]; then
  srp=$("$bin" demo create "$parent")
fi
echo "$srp"
