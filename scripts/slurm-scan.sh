#!/usr/bin/env bash
# Runs one `stridula batch` command over a project's recordings as a Slurm job
# array: task I of N runs the command on shard I/N of the recordings (every
# N-th of the sorted, expanded list from the I-th), so the N tasks together
# take every recording once. In the "Automatic" save mode each recording gets
# its own table, and the tables of the N tasks are those of one run.
#
# Usage: scripts/slurm-scan.sh --shards N [OPTIONS] [--] COMMAND [BATCH ARGUMENTS...]
#   -n, --shards N          number of shards, one array task each (1 or more;
#                           a task whose shard holds no recording fails)
#   -s, --stridula PATH     the stridula program (default: $STRIDULA, else
#                           `stridula` on PATH); the tasks run it by the same
#                           absolute path, so it must exist there on the nodes
#   -c, --cpus-per-task C   CPUs asked for each task; a task runs with
#                           `--jobs` set to the CPUs Slurm gives it (1 when
#                           Slurm says nothing)
#   -l, --logs DIR          the tasks' logs, DIR/NAME-JOB_TASK.log with NAME
#                           the array's name (default: the current folder)
#   -J, --job-name NAME     the array's name (default: stridula-scan)
#   --sbatch ARG            one more argument for sbatch, as it is; repeat for
#                           several (--sbatch --partition=long --sbatch --time=1:00:00)
#   -w, --wait              wait until every task has ended; list the tasks
#                           that failed with their logs and exit 1 if any did
#   --poll SECONDS          how often --wait asks Slurm (default: 5)
# COMMAND and its arguments are those of `stridula batch` without --shard and
# --jobs, which each task sets; --option and --options-file give every task the
# same options. They reach the tasks as separate arguments, never
# through a shell. Relative paths in them are taken from the current folder,
# which is each task's working folder: the project, the program and an options
# file must be on storage every node sees. Every question the command asks must be answered
# by --answer, --yes or --no, as the tasks have no terminal.
# Prints the job id on stdout. Exit status: 0 submitted (with --wait: every
# task succeeded), 1 a task failed or Slurm refused, 2 a usage error.
set -euo pipefail

usage() {
  sed -n '/^# Usage:/,/^# task succeeded/s/^# \{0,1\}//p' "$0"
  exit 0
}

# die MESSAGE [STATUS]: STATUS 1 unless given
die() {
  echo "slurm-scan: $1" >&2
  exit "${2:-1}"
}

# One array task: "$0 --array-task STRIDULA N COMMAND ARGS..." as sbatch runs it.
run_task() {
  local stridula=$1 count=$2 index cpus
  shift 2
  index=${SLURM_ARRAY_TASK_ID:?this is not a Slurm array task}
  if [ -n "${SLURM_ARRAY_TASK_COUNT:-}" ] && [ "$SLURM_ARRAY_TASK_COUNT" != "$count" ]; then
    die "the array has $SLURM_ARRAY_TASK_COUNT tasks, not the $count shards it was made for"
  fi
  # SLURM_JOB_CPUS_PER_NODE reads like "4", "4(x2)" or "4,2": its first number
  cpus=${SLURM_CPUS_PER_TASK:-${SLURM_JOB_CPUS_PER_NODE:-1}}
  cpus=${cpus%%[!0-9]*}
  [ -n "$cpus" ] && [ "$cpus" -ge 1 ] || cpus=1
  echo "slurm-scan: shard $index/$count on $(hostname) with $cpus CPUs" >&2
  exec "$stridula" batch "$@" --shard "$index/$count" --jobs "$cpus"
}

if [ "${1:-}" = --array-task ]; then
  shift
  [ $# -ge 3 ] || die "--array-task needs STRIDULA N COMMAND" 2
  run_task "$@"
fi

shards="" stridula=${STRIDULA:-stridula} cpus="" logs=. name=stridula-scan wait=0 poll=5
extra=()
need() { [ $# -ge 2 ] || die "$1 needs a value" 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    -n | --shards) need "$@"; shards=$2; shift 2 ;;
    -s | --stridula) need "$@"; stridula=$2; shift 2 ;;
    -c | --cpus-per-task) need "$@"; cpus=$2; shift 2 ;;
    -l | --logs) need "$@"; logs=$2; shift 2 ;;
    -J | --job-name) need "$@"; name=$2; shift 2 ;;
    --sbatch) need "$@"; extra+=("$2"); shift 2 ;;
    -w | --wait) wait=1; shift ;;
    --poll) need "$@"; poll=$2; shift 2 ;;
    -h | --help) usage ;;
    --) shift; break ;;
    -*) die "unknown option $1 (see --help)" 2 ;;
    *) break ;;
  esac
done

[ $# -ge 1 ] || die "no batch command given (see --help)" 2
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || die "--shards needs a whole number of at least 1" 2
[ -z "$cpus" ] || [[ "$cpus" =~ ^[1-9][0-9]*$ ]] || die "--cpus-per-task needs a whole number of at least 1" 2
[[ "$poll" =~ ^[1-9][0-9]*$ ]] || die "--poll needs a whole number of seconds" 2
for arg in "${@:2}"; do
  case "$arg" in
    --shard | --shard=* | --jobs | --jobs=*) die "$arg is set by each task; leave it out" 2 ;;
  esac
done
for arg in "${extra[@]}"; do
  case "$arg" in
    -a | --array | --array=* | -a*) die "the array is made from --shards; leave out --sbatch $arg" 2 ;;
  esac
done

resolved=$(command -v "$stridula") || die "$stridula: no such program (--stridula)"
case "$resolved" in
  /*) ;;
  *) resolved="$(cd "$(dirname "$resolved")" && pwd)/$(basename "$resolved")" ;;
esac
[ -x "$resolved" ] || die "$resolved is not executable"
command -v sbatch >/dev/null || die "sbatch not found: is this a Slurm submit host?"
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)

submit=(sbatch --parsable "--array=0-$((shards - 1))" "--job-name=$name"
  "--output=$logs/$name-%A_%a.log")
[ -z "$cpus" ] || submit+=("--cpus-per-task=$cpus")
submit+=("${extra[@]}" "$0" --array-task "$resolved" "$shards" "$@")
answer=$("${submit[@]}") || die "sbatch refused the array"
job=${answer%%;*}
[[ "$job" =~ ^[0-9]+$ ]] || die "sbatch answered \"$answer\", not a job id"
echo "$job"
echo "slurm-scan: job $job, $shards tasks, logs $logs/$name-${job}_TASK.log" >&2
[ "$wait" = 1 ] || exit 0

# One line "TASK STATE EXIT-CODE" per task of the array, from the controller's
# memory (it keeps ended jobs for MinJobAge), else from the accounting.
task_states() {
  local out
  if out=$(scontrol -o show job "$job" 2>/dev/null) && [ -n "$out" ]; then
    sed -n 's/.* ArrayTaskId=\([^ ]*\) .* JobState=\([^ ]*\) .* ExitCode=\([^ ]*\) .*/\1 \2 \3/p' <<<"$out"
    return 0
  fi
  out=$(sacct -n -P -X -j "$job" --format=JobID,State,ExitCode 2>/dev/null) && [ -n "$out" ] || return 1
  sed -n "s/^${job}_\([0-9][0-9]*\)|\([A-Z_]*\)[^|]*|\(.*\)$/\1 \2 \3/p" <<<"$out"
}

ended() {
  case "$1" in
    COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY | PREEMPTED | BOOT_FAIL | DEADLINE) return 0 ;;
  esac
  return 1
}

misses=0
while :; do
  sleep "$poll"
  if ! states=$(task_states); then
    misses=$((misses + 1))
    [ "$misses" -lt 10 ] || die "Slurm no longer knows job $job"
    continue
  fi
  misses=0
  done_count=0
  while read -r task state _; do
    [[ "$task" =~ ^[0-9]+$ ]] && ended "$state" && done_count=$((done_count + 1))
  done <<<"$states"
  [ "$done_count" -lt "$shards" ] || break
done

failed=0
for ((i = 0; i < shards; i++)); do
  state=MISSING code=-
  line=$(grep "^$i " <<<"$states" | head -n 1) || true
  [ -z "$line" ] || read -r _ state code <<<"$line"
  if [ "$state" != COMPLETED ] || [ "$code" != 0:0 ]; then
    echo "slurm-scan: task $i: $state, exit code $code; log $logs/$name-${job}_$i.log" >&2
    failed=$((failed + 1))
  fi
done
if [ "$failed" -gt 0 ]; then
  die "job $job: $failed of $shards tasks failed"
fi
echo "slurm-scan: job $job: all $shards tasks completed" >&2
