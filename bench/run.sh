#!/usr/bin/env bash
# The benchmark suite: generates drawings of 10k, 100k and 1M entities (once, cached under
# BUILD_DIR/bench-cache/) and prints the table of load, query, pick-run and save figures with
# ezdxf's load for comparison. docs/benchmarks.md explains the columns.
# Usage: bench/run.sh [BUILD_DIR]   (default: build; it must be built, as `make bench` does)
# BENCH_SIZES=10000,100000 picks other sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exec /usr/bin/python3 bench/run_bench.py "$build" --sizes "${BENCH_SIZES:-10000,100000,1000000}"
