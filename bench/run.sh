#!/usr/bin/env bash
# Builds the benchmarks (build-bench, Release) and prints their tables: every
# whole-process figure from one interleaved run (the full report, the
# stand-in's answers, the peers a user would run instead, the tool's own CPU
# time and memory), the stand-in's own bench, how the scans grow, and how
# deep each worker's stack goes.
#   bash bench/run.sh          (BENCH_ROUNDS=30: rounds of the interleaved run)
# BENCH_PACKAGE=<a hwglance .deb> puts that package's tool and stand-in (as
# dpkg-buildpackage links them) into the same interleaved rounds, beside
# this build's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
rounds="${BENCH_ROUNDS:-30}"
cmake -S "$root" --preset bench >/dev/null
cmake --build "$build" -j 8 >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if [[ -n "${BENCH_PACKAGE:-}" ]]; then
  dpkg-deb -x "$BENCH_PACKAGE" "$scratch/package"
  export HWGLANCE_BENCH_PACKAGE="$scratch/package/usr/libexec/hwglance"
fi

# The stand-in's bench first: its row for 8,192 processors goes into the
# table of tracked figures.
standin_bench="$(cat "$build/bench/standin_bench.path")"
if [[ -n "$standin_bench" && -x "$standin_bench" ]]; then
  "$standin_bench" --rounds "$rounds" --machine-rounds 5 >"$scratch/standin-bench.txt" 2>/dev/null
else
  standin_bench=""
fi

echo "## hwglance benchmarks ($(date -u +%Y-%m-%d), $(nproc) cores, $(uname -sr), load $(cut -d" " -f1 /proc/loadavg))"
echo
if [[ -n "$standin_bench" ]]; then
  "$build/bench/bench_report" "$rounds" "$scratch/standin-bench.txt"
else
  "$build/bench/bench_report" "$rounds"
fi
echo
echo "The stand-in's own bench"
echo
if [[ -n "$standin_bench" ]]; then
  echo '```'
  cat "$scratch/standin-bench.txt"
  echo '```'
else
  echo "(not built here: no CMake target for it; see HWGLANCE_STANDIN_BENCH_TARGET in bench/CMakeLists.txt)"
fi
echo
echo "Scan growth (Google Benchmark; ns_per_record is the time per module or disk)"
echo
echo '```'
"$build/bench/bench_scan" --benchmark_min_time=0.2 2>/dev/null
echo '```'
echo
echo "Worker stacks"
echo
"$build/bench/bench_stack" 20
