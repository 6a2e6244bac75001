#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for trying and testing
# scripts/slurm-scan.sh: munged, slurmctld and slurmd started by hand (no
# systemd, no cgroups), every file of theirs in one folder.
#
# Usage: scripts/slurm-local.sh start|stop|status [DIR]
#   DIR    the cluster's folder; default $STRIDULA_SLURM_DIR, else
#          /tmp/stridula-slurm-<checksum of this checkout's path> (short, as
#          the munge socket's path must fit a Unix socket address)
#   start  stops what an earlier run left in DIR, starts afresh with empty
#          state and waits until the node is idle; prints the line
#          `export SLURM_CONF=DIR/slurm.conf` the clients need
#   stop   cancels the cluster's jobs, stops the three daemons by the process
#          ids in DIR and removes DIR
#   status exits 0 when the node answers
# Needs the Debian packages slurm-wlm and munge (scripts/install-deps.sh).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:-}
dir=${2:-${STRIDULA_SLURM_DIR:-/tmp/stridula-slurm-$(printf '%s' "$repo" | cksum | cut -d' ' -f1)}}
node=$(hostname -s)

fail() {
  echo "slurm-local: $*" >&2
  exit 1
}

# The process id in pid file $1 when that process is still daemon $2.
live_pid() {
  local file=$1 name=$2 pid
  [ -s "$file" ] || return 1
  pid=$(tr -dc '0-9' <"$file")
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$name" || return 1
  echo "$pid"
}

stop_daemon() {
  local file=$1 name=$2 pid
  pid=$(live_pid "$file" "$name") || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    [ -d "/proc/$pid" ] || return 0
    sleep 0.2
  done
  kill -KILL "$pid" 2>/dev/null || true
}

stop_cluster() {
  [ -d "$dir" ] || return 0
  if [ -f "$dir/slurm.conf" ] && live_pid "$dir/slurmctld.pid" slurmctld >/dev/null; then
    export SLURM_CONF="$dir/slurm.conf"
    local jobs
    jobs=$(squeue -h -o %A 2>/dev/null | sort -u | tr '\n' ' ') || jobs=""
    if [ -n "${jobs// /}" ]; then
      # shellcheck disable=SC2086  # job ids, digits only
      scancel $jobs 2>/dev/null || true
      for _ in $(seq 50); do
        [ -z "$(squeue -h -o %A 2>/dev/null)" ] && break
        sleep 0.2
      done
    fi
  fi
  stop_daemon "$dir/slurmd.pid" slurmd
  stop_daemon "$dir/slurmctld.pid" slurmctld
  stop_daemon "$dir/munged.pid" munged
  rm -rf "$dir"
}

# A TCP port on which nothing listens, from $1 upwards, other than $2.
free_port() {
  local port=$1
  while [ "$port" = "${2:-}" ] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
  done
  echo "$port"
}

show_logs() {
  local log
  for log in "$dir"/munged.log "$dir"/slurmctld.log "$dir"/slurmd.log; do
    [ -f "$log" ] || continue
    echo "--- $log (last lines)" >&2
    tail -n 15 "$log" >&2
  done
}

start_cluster() {
  local tool
  for tool in munged mungekey slurmctld slurmd sinfo sbatch squeue scontrol; do
    command -v "$tool" >/dev/null || fail "$tool not found: install the Debian packages slurm-wlm and munge (scripts/install-deps.sh)"
  done
  stop_cluster
  mkdir -p "$dir/state" "$dir/spool" "$dir/tmp"
  # munged wants every folder above its socket searchable by all
  chmod 755 "$dir"
  [ ${#dir} -lt 80 ] || fail "folder name too long for the munge socket: $dir"

  mungekey --create --keyfile="$dir/munge.key"
  munged --socket="$dir/munge.socket" --key-file="$dir/munge.key" --pid-file="$dir/munged.pid" \
    --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" ||
    {
      show_logs
      fail "munged did not start"
    }

  local user base ctld_port slurmd_port
  user=$(id -un)
  base=$((20000 + $(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 20000))
  ctld_port=$(free_port "$base")
  slurmd_port=$(free_port $((ctld_port + 1)) "$ctld_port")
  : >"$dir/plugstack.conf"
  cat >"$dir/slurm.conf" <<EOF
ClusterName=stridula
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
TmpFS=$dir/tmp
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
MpiDefault=none
ReturnToService=2
MinJobAge=600
InactiveLimit=0
KillWait=5
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=1000 State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF="$dir/slurm.conf"
  slurmctld -c -f "$SLURM_CONF" || {
    show_logs
    fail "slurmctld did not start"
  }
  slurmd -f "$SLURM_CONF" || {
    show_logs
    fail "slurmd did not start"
  }
  local state=""
  for _ in $(seq 120); do
    state=$(sinfo -h -n "$node" -o %T 2>/dev/null || true)
    [ "$state" = idle ] && break
    sleep 0.5
  done
  if [ "$state" != idle ]; then
    show_logs
    fail "node $node not idle after 60 s (state: ${state:-no answer})"
  fi
  echo "export SLURM_CONF=$SLURM_CONF"
}

case "$cmd" in
  start) start_cluster ;;
  stop) stop_cluster ;;
  status)
    export SLURM_CONF="$dir/slurm.conf"
    [ -f "$SLURM_CONF" ] && sinfo -h -n "$node" -o "%N %T"
    ;;
  *)
    echo "usage: $0 start|stop|status [DIR]" >&2
    exit 2
    ;;
esac
