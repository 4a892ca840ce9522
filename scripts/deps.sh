#!/usr/bin/env bash
# Installs the Debian packages that a use of the project needs, where they
# are missing (scripts/packages.txt lists them):
#   deps.sh run       building and running the tool (scripts/run.sh)
#   deps.sh package   that and building the Debian package
#   deps.sh test      that and every test suite (scripts/test.sh), the
#                     Windows build's and the other architectures' on amd64
#                     alone
#   deps.sh toolchain test's packages but the other architectures': what
#                     the Debian 13 stage (stage-80-debian13) runs needs
#   deps.sh --list <use>   prints the packages, one a line, and installs none
# As root it runs apt-get itself, otherwise through sudo; where sudo would
# ask for a password with no terminal to ask on, it says what to run as
# root instead, and stops. Its own lines and apt's output go to standard
# error, apt's only when it fails, so standard output stays for what runs
# after it. HWGLANCE_ARCH stands in for the
# machine's architecture (dpkg --print-architecture), to try the scripts'
# choices for another one.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list=0
if [[ "${1:-}" == --list ]]; then
  list=1
  shift
fi
want="${1:-run}"
arch="${HWGLANCE_ARCH:-$(dpkg --print-architecture)}"

case "$want" in
  run) uses=(build) ;;
  package) uses=(build package) ;;
  test) uses=(build package test windows architectures) ;;
  toolchain) uses=(build package test windows) ;;
  *) echo "deps.sh: unknown use $want (run, package, test or toolchain)" >&2; exit 2 ;;
esac

packages=()
while IFS= read -r line; do
  line="${line%%#*}"
  [[ "$line" == *:* ]] || continue
  read -r -a key <<<"${line%%:*}"
  [[ ${#key[@]} -ge 1 ]] || continue
  [[ ${#key[@]} -eq 1 || "${key[1]}" == "$arch" ]] || continue
  for use in "${uses[@]}"; do
    if [[ "${key[0]}" == "$use" ]]; then
      read -r -a names <<<"${line#*:}"
      # A package two uses share is listed once.
      for name in "${names[@]}"; do
        [[ " ${packages[*]} " == *" $name "* ]] || packages+=("$name")
      done
    fi
  done
done <"$here/packages.txt"

if [[ $list == 1 ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "deps.sh: missing Debian packages: ${missing[*]}" >&2
    echo "deps.sh: there is no sudo to install them with; as root, run: apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
  fi
  # A sudo that wants a password reads it from the terminal: without one
  # it can only fail, and apt's log would hold nothing to show.
  if ! sudo -n true 2>/dev/null && ! { true </dev/tty; } 2>/dev/null; then
    echo "deps.sh: missing Debian packages: ${missing[*]}" >&2
    echo "deps.sh: sudo needs a password, and there is no terminal to type it in; as root, run: apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "deps.sh: installing ${missing[*]} (apt-get)…" >&2
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# A library of another architecture (name:arch, for a cross build's
# dpkg-shlibdeps) needs that architecture known to dpkg first, and comes at
# the version of this architecture's own copy, which multiarch requires
# (rather than an upgrade of the machine's own library along with it).
# Where the archive no longer has that version, both copies come at the
# archive's: the machine's own library is upgraded with it. Such libraries
# serve the packages of the other architectures alone, which the
# architectures stage leaves out where they are missing: an architecture
# whose libraries the archive cannot give now (a mirror still syncing) is
# named, and the rest is installed all the same.
plain=()
arches=()
declare -A pinned=() unpinned=() along=()
for p in "${missing[@]}"; do
  if [[ "$p" != *:* ]]; then
    plain+=("$p")
    continue
  fi
  a="${p#*:}"
  own="${p%%:*}:$(dpkg --print-architecture)"
  native="$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$own" 2>/dev/null || true)"
  [[ -n "${unpinned[$a]:-}" ]] || arches+=("$a")
  unpinned[$a]+=" $p"
  if [[ "$native" == "installed "* ]]; then
    pinned[$a]+=" $p=${native#installed }"
    along[$a]+=" $own"
  else
    pinned[$a]+=" $p"
  fi
done
for a in "${arches[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$a" && continue
  "${sudo[@]}" dpkg --add-architecture "$a" >>"$log" 2>&1 || { cat "$log" >&2; echo "deps.sh: dpkg --add-architecture $a failed" >&2; exit 1; }
done
# sudo drops the caller's environment: the setting goes through env. What
# the packages only recommend stays out: packages.txt names all that the
# project needs.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y)
install() { "${apt[@]}" install --no-install-recommends "$@" >>"$log" 2>&1 </dev/null; }
if ! "${apt[@]}" update >"$log" 2>&1 </dev/null || { [[ ${#plain[@]} -eq 0 ]] || ! install "${plain[@]}"; }; then
  cat "$log" >&2
  echo "deps.sh: apt-get could not install ${missing[*]} (its output is above)" >&2
  exit 1
fi
for a in "${arches[@]}"; do
  # shellcheck disable=SC2086 # the lists are words by design
  : >"$log" && { install ${pinned[$a]} || install ${unpinned[$a]} ${along[$a]:-}; } && continue
  echo "deps.sh: the $a libraries could not be installed now (apt-get: $(grep -m 1 '^E: ' "$log" || tail -n 1 "$log")): the architectures stage builds no $a package" >&2
done
exit 0
