#!/usr/bin/env bash
# The Slurm job-array example against a real single-node Slurm on this machine: starts munged,
# slurmctld and slurmd with a configuration of their own (own ports, own state folders), submits
# examples/slurm/korvelin-batch.sbatch as an array of three tasks over a folder of drawings (one
# of them truncated), and checks that the shards together took every drawing exactly once. The
# daemons it started are stopped when it ends, however it ends.
# Usage: tests/slurm/slurm_array_test.sh KORVELIN_BINARY   (as root: slurmd must be)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 KORVELIN_BINARY" >&2
  exit 2
fi
binary=$(realpath "$1")
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: slurmd needs root; run as root" >&2
  exit 2
fi
for program in munged slurmctld slurmd sbatch sinfo; do
  command -v "$program" >/dev/null || { echo "$0: $program is missing (slurm-wlm, munge)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/korvelin-slurm.XXXXXX")
chmod 755 "$work"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # munged is not our child: wait for it to go (it writes its seed file as it exits), so that
  # removing the work folder does not race with it.
  if [ -f "$work/munged.pid" ]; then
    munged_pid=$(cat "$work/munged.pid")
    kill "$munged_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$munged_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -rf "$work" || { sleep 1; rm -rf "$work"; }
}
trap stop EXIT

node=$(hostname -s)
cpus=$(nproc)
# Ports away from the defaults, so that a Slurm already running here is not disturbed.
base_port=$((20000 + $$ % 20000))

# munge with a key of its own.
mkdir -p "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 700 "$work/munge"
chmod 400 "$work/munge/munge.key"
munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/munge.socket" \
  --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munge/seed"

mkdir -p "$work/state" "$work/spool"
cat >"$work/slurm.conf" <<CONF
ClusterName=korvelintest
SlurmctldHost=$node
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$base_port
SlurmdPort=$((base_port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SchedulerType=sched/builtin
NodeName=$node CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"
slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
pids+=($!)

for _ in $(seq 1 60); do
  state=$(sinfo -h -n "$node" -o %t 2>/dev/null || true)
  [ "$state" = "idle" ] && break
  sleep 1
done
if [ "$state" != "idle" ]; then
  echo "$0: the Slurm node did not come up (state '$state')" >&2
  tail -n 20 "$work/slurmctld.log" "$work/slurmd.log" >&2 || true
  exit 1
fi

# Seven good drawings in two folders and one truncated one.
mkdir -p "$work/drawings/more"
for i in 1 2 3 4 5 6 7; do
  folder="$work/drawings"
  [ $((i % 2)) -eq 0 ] && folder="$work/drawings/more"
  cp "$here/examples/example.dxf" "$folder/sheet$i.dxf"
done
head -c 20000 "$here/examples/example.dxf" >"$work/drawings/truncated.dxf"
cp "$here/examples/PickConfig.xml" "$work/"
chmod -R a+rwX "$work"

cd "$work"
KORVELIN="$binary" KORVELIN_LOG_DIR="$work/logs" \
  sbatch --wait --array=1-3 --cpus-per-task=1 --output="$work/task-%a.out" \
  "$here/examples/slurm/korvelin-batch.sbatch" drawings --config PickConfig.xml --pick \
  >"$work/sbatch.out" 2>&1 || true

python3 - "$work" <<'PY'
import glob, json, os, sys
work = sys.argv[1]
logs = sorted(glob.glob(os.path.join(work, "logs", "*.jsonl")))
if len(logs) != 3:
    sys.exit("expected 3 shard logs, found %d: %s" % (len(logs), logs))
seen = {}
for log in logs:
    for line in open(log):
        entry = json.loads(line)
        seen.setdefault(entry["path"], []).append((log, entry["status"]))
expected = sorted(glob.glob(os.path.join(work, "drawings", "**", "*.dxf"), recursive=True))
if sorted(seen) != sorted(os.path.realpath(p) for p in expected):
    sys.exit("the shards took %s, expected %s" % (sorted(seen), expected))
for path, runs in seen.items():
    if len(runs) != 1:
        sys.exit("%s was taken %d times" % (path, len(runs)))
    status = runs[0][1]
    want = "failed" if path.endswith("truncated.dxf") else "done"
    if status != want:
        sys.exit("%s: status %s, expected %s" % (path, status, want))
    if want == "done" and not os.path.exists(path[:-4] + ".result.xml"):
        sys.exit("%s has no result document" % path)
print("slurm array: %d drawings over %d shards, each exactly once" % (len(seen), len(logs)))
PY
