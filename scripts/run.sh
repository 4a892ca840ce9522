#!/usr/bin/env bash
# Builds the tool and runs it on this machine, answered by the Linux
# stand-in for PowerShell. Press Enter to end it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" run
cmake -S "$root" --preset release >/dev/null
cmake --build "$root/build" -j "$(nproc)" >/dev/null
PATH="$root/build/standin:$PATH" exec "$root/build/hwglance"
