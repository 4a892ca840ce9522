#!/usr/bin/env bash
# Sanitizer builds. build-asan: AddressSanitizer with UndefinedBehaviorSanitizer
# (no recovery) over every test. build-tsan: ThreadSanitizer, also over every
# test, which covers those that run threads: the channel, the output lock,
# the workers, the runner called from several threads and the tool end to
# end (the pure ones cost it next to nothing). Any report fails the
# process that made it (sanitizers/defaults.cpp), so it fails its test; the
# end-to-end tests also require the tool's standard error to stay empty.
#   bash scripts/stage-30-sanitizers.sh           both builds
#   bash scripts/stage-30-sanitizers.sh address   one of them (or thread)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"  # as scripts/test.sh
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(address thread)

for kind in "${kinds[@]}"; do
  case "$kind" in
    address) preset=asan ;;
    thread) preset=tsan ;;
    *) echo "unknown sanitizer: $kind (address or thread)" >&2; exit 2 ;;
  esac
  dir="$root/build-$preset"
  echo "== sanitizer: $kind ($dir)"
  cmake -S "$root" --preset "$preset" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
done
