#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test suite:
# the Linux build under CTest (the test presets), then each further stage
# (scripts/stage-*.sh) in the order of their names. Fails at the first
# failure. The Linux build builds the benchmarks too, so that they keep
# building; bench/run.sh runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/deps.sh" test

echo "== Linux build and tests"
cmake -S "$root" --preset test
cmake --build "$root/build-test" -j "$jobs"
(cd "$root" && ctest --preset test -j "$jobs")

shopt -s nullglob
for stage in "$root"/scripts/stage-*.sh; do
  echo "== $(basename "$stage" .sh)"
  bash "$stage"
done
echo "== all test suites passed"
