#!/usr/bin/env bash
# A scan of the demo project's recordings as a four-task Slurm array
# (scripts/slurm-scan.sh) on a one-node cluster this test starts itself
# (scripts/slurm-local.sh) writes exactly the tables of one run on one worker:
# the same files, byte for byte. A task that fails makes the submission fail
# and is named, the others are not.
# Usage: slurm_scan_test.sh STRIDULA WORK_DIR
# Fails, saying why, when the cluster cannot be started.
set -euo pipefail

stridula=$1
work=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)
STRIDULA_SLURM_DIR="/tmp/stridula-slurm-$(printf '%s' "$work" | cksum | cut -d' ' -f1)"
export STRIDULA_SLURM_DIR

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

trap '"$repo/scripts/slurm-local.sh" stop' EXIT
# first, as starting ends what an aborted run left running on the cluster
"$repo/scripts/slurm-local.sh" start || fail "the Slurm cluster did not start (see above)"
export SLURM_CONF="$STRIDULA_SLURM_DIR/slurm.conf"
rm -rf "$work"
mkdir -p "$work"

srp=$("$stridula" demo create "$work")
[ -f "$srp" ] || fail "no demo project: $srp"
# Two more terminals beside the demo's meadow chirp: the night pond's first
# chirp (0.1 s, 3 pulses at 6.3 kHz; 48 kHz) and the first spinetail call of
# its field recording (0.10 s to 0.37 s, 6.4 to 12.3 kHz; 44.1 kHz). Their
# tables, with the meadow's, fall to shards 0, 1 and 2 of the sorted list.
"$stridula" terminal cut --project "$srp" --audio 'Soundscapes\Night Pond.wav' --t1 4800 --dt 3456 \
  --ftop 6500 --df 400 --name 'Pond\Chirp.trm' >/dev/null
"$stridula" terminal cut --project "$srp" --audio 'Field Recordings\maad_spinetail.wav' --t1 4471 --dt 11737 \
  --ftop 12300 --df 5860 --name 'Spinetail\Call.trm' >/dev/null
tables="$work/Stridula Demo/Annotations/Terminal-Annotations"
scan=("Scan Audio Files (T)" --project "$srp" --a . --b .)

"$stridula" batch "${scan[@]}" --answer "Directory Name=one machine" --jobs 1 >"$work/one-machine.log" 2>&1 ||
  fail "the scan on one machine failed: $(cat "$work/one-machine.log")"
for table in "Field Recordings/maad_spinetail.csv" "Soundscapes/Meadow Crickets.csv" "Soundscapes/Night Pond.csv"; do
  [ -s "$tables/one machine/$table" ] || fail "the scan on one machine wrote no $table"
done
count=$(find "$tables/one machine" -type f -name '*.csv' | wc -l)

cd "$work"
timeout 600 "$repo/scripts/slurm-scan.sh" --shards 4 --stridula "$stridula" --logs logs --wait --poll 1 -- \
  "${scan[@]}" --answer "Directory Name=cluster" >job.txt ||
  fail "the array scan failed: $(cat logs/* 2>/dev/null)"
job=$(cat job.txt)
for i in 0 1 2 3; do
  grep -q "shard $i/4 " "logs/stridula-scan-${job}_$i.log" || fail "task $i did not run shard $i/4"
done
# each run leaves its own record of what produced the tables beside them
diff -r -x 'Run settings*.txt' "$tables/one machine" "$tables/cluster" || fail "the array's tables differ from those of one machine"
echo "array job $job: the same $count tables as one machine"

# The three soundscapes in four shards: the fourth holds no recording, so its
# task fails and only it is reported; the others write their tables.
if timeout 600 "$repo/scripts/slurm-scan.sh" --shards 4 --stridula "$stridula" --logs logs --wait --poll 1 -- \
  "Scan Audio Files (T)" --project "$srp" --a . --b Soundscapes --answer "Directory Name=partial" \
  >job.txt 2>report.txt; then
  fail "an array with a failed task ended with status 0"
fi
cat report.txt
grep -q "task 3: FAILED" report.txt || fail "the failed task 3 is not reported"
if grep -q "task [012]:" report.txt; then fail "a task that succeeded is reported as failed"; fi
diff -r -x 'Run settings*.txt' "$tables/one machine/Soundscapes" "$tables/partial/Soundscapes" ||
  fail "the tasks that succeeded did not write the soundscapes' tables"
echo "PASS"
