#!/usr/bin/env bash
# Renders screenshots of the real windows (welcome window, help window, main
# window with a spectrogram, its Properties tab, the memo and markers of a
# measured call, the editors, two wizards, the Options window) under a virtual
# X server, and copies an analysis' scatter plot and, when gnuplot is
# installed, two of its gnuplot pictures beside them.
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]   (defaults: build/test, BUILD_DIR/screenshots)
# The pictures stay outside the repository's tracked files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
out=${2:-$build/screenshots}
cmake --build "$build" --target stridula-screenshots
# a private sound server, so the playing window can be shown
sound=$(mktemp -d)
trap 'scripts/sound-server.sh stop "$sound/server" >/dev/null 2>&1 || true; rm -rf "$sound"' EXIT
if scripts/sound-server.sh start "$sound/server" >/dev/null; then . "$sound/server/env"; fi
# Leaks in the desktop libraries at exit are not the pictures' business.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/stridula-screenshots" "$out"
ls -l "$out"
