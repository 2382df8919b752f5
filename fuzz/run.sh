#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time; fails on any finding.
#
# Usage: fuzz/run.sh [TARGET...]   (default: every target)
# Environment: FUZZ_SECONDS (per target, default 60), FUZZ_BUILD_DIR (default build-fuzz),
#              FUZZ_JOBS (parallel fuzzing processes per target, default 1).
# Each target starts from its seed corpus in fuzz/corpus/<target>/ and keeps what it learns in
# <build>/corpus/<target>/ (the seeds in the repository are never written). A crash, a leak, a
# timeout (10 s per input) or memory above 2048 MB leaves its input in <build>/findings/ and
# makes the script fail; replay it with `<build>/fuzz/fuzz_<target> FILE`, then add it under
# tests/regression/inputs/ with a test that feeds it through the same check.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-1}
all_targets=(dxf_plot dxf_roundtrip pick_config save_failures sign_list sign_string xml_reader)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVELIN_FUZZ=ON -DKORVELIN_WERROR=OFF -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The run targets save drawings with fsync; a memory-backed folder keeps that cheap.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# Leaks of system libraries that are not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  log="$build/findings/$target.log"
  echo "== fuzz_$target for ${seconds}s"
  status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -jobs="$jobs" -workers="$jobs" -artifact_prefix="$findings/" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  if [ "$jobs" -gt 1 ]; then
    cat fuzz-*.log >>"$log" 2>/dev/null || true
    rm -f fuzz-*.log
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "$log" | tail -n 2 || true
  if [ "$status" -ne 0 ] || compgen -G "$findings/*-*" >/dev/null; then
    echo "fuzz_$target: FINDING (exit $status); see $log and $findings/"
    grep -E "check failed|ERROR: |SUMMARY" "$log" | head -n 5 || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no findings"
