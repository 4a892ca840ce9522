#!/usr/bin/env bash
# Builds the benchmarks (build-bench, Release) and prints their tables:
# the time to the full report against its floor, the tool's own CPU time and
# peak memory, the Linux stand-in's answers, and how the scans grow.
#   bash bench/run.sh          (BENCH_RUNS=7: runs per figure)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
cmake -S "$root" --preset bench >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

echo "## hwglance benchmarks ($(date -u +%Y-%m-%d), $(nproc) cores, $(uname -sr), load $(cut -d" " -f1 /proc/loadavg))"
echo
"$build/bench/bench_report" "${BENCH_RUNS:-7}"
echo
echo "Scan growth (Google Benchmark; ns_per_record is the time per module or disk)"
echo
echo '```'
"$build/bench/bench_scan" --benchmark_min_time=0.2 2>/dev/null
echo '```'
