#!/usr/bin/env bash
# Builds the test configuration (sanitizers on) and runs the whole suite, then
# fuzzes every file reader for 20 seconds (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh test
scripts/check-format.sh
scripts/check-layers.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
scripts/fuzz.sh 20
