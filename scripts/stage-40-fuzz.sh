#!/usr/bin/env bash
# Fuzzes every parser with libFuzzer (clang, ASan + UBSan) for a bounded
# time: first each target replays its kept failures (fuzz/regressions/<t>/),
# then it runs FUZZ_SECONDS (default 5) from its seeds (fuzz/corpus/<t>/),
# several targets at once (FUZZ_JOBS, default HWGLANCE_JOBS as
# scripts/test.sh sets it: 8, or the count of cores where fewer). Any
# crash, sanitizer report or failed property fails the stage; the input is
# left in build-fuzz/artifacts/ to be kept as a regression.
#   bash scripts/stage-40-fuzz.sh                          all targets, 5 s each
#   FUZZ_SECONDS=3600 bash scripts/stage-40-fuzz.sh        a long run
#   bash scripts/stage-40-fuzz.sh memory_scan disk_scan    some targets
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-5}"
jobs="${FUZZ_JOBS:-${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}}"
if ! command -v clang++ >/dev/null; then
  echo "stage-40-fuzz: clang++ not found (Debian: clang libclang-rt-dev)" >&2
  exit 1
fi

cmake -S "$root" --preset fuzz >/dev/null
cmake --build "$build" -j "${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for exe in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi
mkdir -p "$build/artifacts" "$build/logs"

# One target: its regressions once each, then the timed run. The working
# corpus lives in the build folder; the seeds in the repo are only read.
fuzz_one() {
  local t="$1" exe="$build/fuzz/fuzz_$1" log="$build/logs/$1.log"
  : >"$log"
  [[ -x "$exe" ]] || { echo "no fuzz target $t" >"$log"; return 1; }
  local kept=("$root/fuzz/regressions/$t"/*)
  if [[ -e "${kept[0]}" ]]; then
    "$exe" "${kept[@]}" >>"$log" 2>&1 || return 1
  fi
  mkdir -p "$build/corpus/$t"
  local seeds=()
  [[ -d "$root/fuzz/corpus/$t" ]] && seeds=("$root/fuzz/corpus/$t")
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "${seeds[@]}" >>"$log" 2>&1
}

echo "fuzzing ${#targets[@]} targets, ${seconds} s each, ${jobs} at a time"
rm -f "$build"/logs/*.status
for t in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  ( if fuzz_one "$t"; then echo 0; else echo 1; fi >"$build/logs/$t.status" ) &
done
wait
failed=()
for t in "${targets[@]}"; do
  if [[ "$(cat "$build/logs/$t.status" 2>/dev/null)" == 0 ]]; then
    runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$t.log" | awk '{print $2}' | tail -1)"
    echo "  $t: ok (${runs:-?} runs)"
  else
    failed+=("$t")
    echo "  $t: FAILED (log: $build/logs/$t.log)"
    grep -E 'property failed|ERROR|SUMMARY|Test unit written' "$build/logs/$t.log" | sed -n '1,20s/^/    /p' || true
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: no findings"
