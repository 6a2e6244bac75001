#!/usr/bin/env bash
# Writes the seed inputs fuzz/corpus/<harness>/ again, from the demo project and
# the field recordings of data/recordings (see make_corpus.cpp). Builds
# build/fuzz first; the files of the old seeds are removed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh fuzz
scratch=$(mktemp -d /tmp/stridula-corpus-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
find fuzz/corpus -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
TMPDIR=$scratch build/fuzz/bin/make_corpus fuzz/corpus data/recordings
echo "make-corpus: $(find fuzz/corpus -type f ! -name README | wc -l) seeds in fuzz/corpus"
