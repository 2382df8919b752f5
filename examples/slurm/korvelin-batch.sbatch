#!/usr/bin/env bash
# A Slurm job array over one drawing list: each array task runs `korvelin batch` on its own
# shard of the sorted list, so that the tasks together take every drawing exactly once.
#
#   sbatch --array=1-8 --cpus-per-task=4 korvelin-batch.sbatch PATH... [batch options]
#
# PATH and the options are those of `korvelin batch` (--config, --pick, --sign, --split,
# --signs, --timeout, --memory-limit ...); the script adds --shard K/N from the array (N tasks,
# whatever their indices), --jobs from the CPUs given to the task and a log per shard. Set
# KORVELIN to the binary when it is not on the PATH, and KORVELIN_LOG_DIR to the folder for the
# logs (default: the folder sbatch was called from). Relative paths are taken from that folder,
# so every task sees the same list. A task exits 1 when a drawing of its shard failed.
#SBATCH --job-name=korvelin-batch
#SBATCH --output=korvelin-batch-%A_%a.out
set -euo pipefail

if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "$0: run this script as a job array (sbatch --array=1-N ...)" >&2
  exit 2
fi
korvelin=${KORVELIN:-korvelin}
log_dir=${KORVELIN_LOG_DIR:-${SLURM_SUBMIT_DIR:-.}}
step=${SLURM_ARRAY_TASK_STEP:-1}
shard=$(((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) / step + 1))
count=${SLURM_ARRAY_TASK_COUNT}

cd "${SLURM_SUBMIT_DIR:-.}"
mkdir -p "$log_dir"
exec "$korvelin" batch "$@" --shard "$shard/$count" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --log "$log_dir/korvelin-batch-${SLURM_ARRAY_JOB_ID}-shard-$shard-of-$count.jsonl"
