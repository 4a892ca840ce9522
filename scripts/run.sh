#!/usr/bin/env bash
# Builds the tool and runs it on this machine, answered by the Linux
# stand-in for PowerShell. Press Enter twice to end it; on a terminal, what
# was typed during the build is dropped first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" run

# One line on standard error before a build that has work to do, so that a
# first run does not sit silent for seconds; none when all is up to date.
announced=0
announce() {
  [[ $announced == 1 ]] || echo "building hwglance…" >&2
  announced=1
}
# A first configure looks at the compiler, which takes a moment of its own.
[[ -f "$root/build/CMakeCache.txt" ]] || announce
cmake -S "$root" --preset release >/dev/null
# The build tool names each step it takes; an up-to-date build only lists
# the targets it checked (and notes from a configure step).
cmake --build "$root/build" -j "$(nproc)" | {
  if grep -qv -e '\] Built target ' -e '^Consolidate compiler generated dependencies' -e '^-- '; then
    announce
    cat >/dev/null
  fi
}
# On a terminal, Enter pressed while the build ran is no answer to the
# tool, which would take it for the end at once: what was typed goes
# (tcflush, by Debian's essential perl), and one line says how to end it.
# A background job leaves the terminal alone: there, what was typed is the
# foreground's, and tcflush would stop the job (SIGTTOU) before the tool
# started.
if [[ -t 0 ]]; then
  perl -MPOSIX -e 'POSIX::tcflush(0, POSIX::TCIFLUSH) if POSIX::tcgetpgrp(0) == POSIX::getpgrp()'
  echo "press Enter twice to end hwglance" >&2
fi
PATH="$root/build/standin:$PATH" exec "$root/build/hwglance"
