#!/usr/bin/env bash
# Debian 13 as a new user meets it: the parts of the test command that
# depend on the toolchain's version (the Linux build and suite, the
# clang-tidy, sanitizer and Windows stages) on a fresh minimal Debian 13,
# with its GCC, clang-tidy and Wine, as a plain user with sudo, umask 002
# and no locale, the packages installed by scripts/deps.sh. That is
# `scripts/fresh-debian.sh . trixie toolchain`: it tests the work tree as
# it is, HEAD and any change not yet committed. The system is made in the
# chroots folder (HWGLANCE_CHROOTS, default /work/chroots, outside the work
# tree), which keeps the debootstrap base and the downloaded packages for
# the next run; every run starts from a pristine copy of the base.
#
# It runs with CI=true or HWGLANCE_DEBIAN13=1, as it makes a system as root
# and installs some 440 packages in it; otherwise, and without root,
# debootstrap or a Debian archive in this machine's apt sources, it says
# why in one line and skips. Its output is the system's log (kept as
# build-debian13/trixie.log), whose CTest lines scripts/test.sh shows, and
# at its end the time of each step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fresh="$root/scripts/fresh-debian.sh"
if [[ "${CI:-}" != true && "${HWGLANCE_DEBIAN13:-}" != 1 ]]; then
  echo "stage-80-debian13: skipped: it makes a fresh Debian 13 as root, with CI=true or HWGLANCE_DEBIAN13=1"
  exit 0
fi
if ! why="$(bash "$fresh" --check trixie)"; then
  echo "stage-80-debian13: skipped: $why"
  exit 0
fi
build="$root/build-debian13"
mkdir -p "$build"
status=0
HWGLANCE_FRESH_LOG="$build/trixie.log" bash "$fresh" . trixie toolchain >"$build/summary" 2>&1 || status=$?
cat "$build/trixie.log" 2>/dev/null || true
echo "-- stage-80-debian13:"
cat "$build/summary"
exit "$status"
