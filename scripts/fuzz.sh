#!/usr/bin/env bash
# Builds the libFuzzer harnesses of the file readers (build/fuzz) and runs them
# one after the other. Usage: scripts/fuzz.sh SECONDS [HARNESS...]
#
# For each harness NAME (fuzz/NAME_fuzz.cpp; all of them unless some are named):
#   1. replays every input of fuzz/regressions/NAME/ (when there are any): each
#      must pass;
#   2. fuzzes for SECONDS seconds on the working corpus build/fuzz/corpus/NAME,
#      which starts from the seeds of fuzz/corpus/NAME and keeps what earlier
#      runs added. A failing input is written to build/fuzz/artifacts/NAME/, the
#      log to build/fuzz/logs/NAME.log.
# Prints the executions and the exit status of each harness; exits non-zero when
# the build fails or a harness found a crash, a leak, an out-of-memory or a
# timeout (or one of its regression inputs fails).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [HARNESS...]" >&2
  exit 2
fi
seconds=$1
shift

if ! scripts/build.sh fuzz; then
  echo "fuzz: the harnesses did not build" >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <(find fuzz -maxdepth 1 -name '*_fuzz.cpp' | sed 's|^fuzz/||; s|_fuzz\.cpp$||' | sort)
fi

out=build/fuzz
# One allocation may not pass 1 GiB (a hostile size field must be refused, not
# allocated). The whole process may grow to 2.5 GiB: a terminal's model matrix
# is legitimately ~50 MB in thousands of column vectors, and ASan's quarantine
# and allocator caches keep such memory resident across executions (a 20 s run
# once reached 1 GiB of RSS with 75 MB live; the input alone runs in bounds).
limits=(-rss_limit_mb=2560 -malloc_limit_mb=1024 -timeout=20)
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The harnesses' private projects; a harness that crashes leaves its own here.
export TMPDIR="$PWD/$out/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR" "$out/logs"

# What a failed run found, from its log.
finding() {
  grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+( signal| memory leaks)?( \(malloc\([0-9]+\)\))?|runtime error: .*' "$1" ||
    echo "see $1"
}

status=0
summary=()
for name in "${names[@]}"; do
  bin=$out/bin/${name}_fuzz
  if [ ! -x "$bin" ]; then
    summary+=("$name: no such harness")
    status=1
    continue
  fi

  regressions=(fuzz/regressions/"$name"/*)
  if [ -e "${regressions[0]}" ]; then
    rlog=$out/logs/$name.regressions.log
    if ! "$bin" "${limits[@]}" "${regressions[@]}" >"$rlog" 2>&1; then
      summary+=("$name: a regression input fails: $(finding "$rlog") (log $rlog)")
      status=1
      continue
    fi
    echo "fuzz: $name passes its ${#regressions[@]} regression inputs"
  fi

  corpus=$out/corpus/$name
  artifacts=$out/artifacts/$name/
  log=$out/logs/$name.log
  mkdir -p "$corpus" "$artifacts"
  if [ -d "fuzz/corpus/$name" ]; then cp fuzz/corpus/"$name"/* "$corpus"/; fi
  echo "fuzz: $name for $seconds s"
  rc=0
  "$bin" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$corpus" >"$log" 2>&1 || rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  line="$name: ${execs:-0} executions, exit $rc"
  if [ $rc -ne 0 ]; then
    line+=" — $(finding "$log"); input in $artifacts, log $log"
    status=1
  fi
  summary+=("$line")
done

echo "fuzz summary:"
printf '  %s\n' "${summary[@]}"
exit $status
