#!/usr/bin/env bash
# Installs the Debian packages that building (run) or testing (test) needs,
# where they are missing. Uses sudo when not root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
want="${1:-run}"

packages=(cmake g++ make)
if [[ "$want" == test ]]; then
  mapfile -t extra < <(grep -v '^#' "$here/test-packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
if [[ "${HWGLANCE_APT_UPDATED:-}" != 1 ]]; then
  "${sudo[@]}" apt-get update -q
fi
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
