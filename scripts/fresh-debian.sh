#!/usr/bin/env bash
# The README's commands on a fresh minimal Debian, as a new user meets
# them: a developer's tool (scripts/test.sh does not run it). Makes the
# system NAME (bookworm or trixie) from a pristine copy of a minimal base
# (debootstrap --variant=minbase, made once and kept), binds /proc, /sys,
# /dev and /dev/pts into it, copies the source in as a git bundle of REV
# and runs, with LANG and LC_ALL unset:
#   root   as root: apt-get install git, git clone, scripts/run.sh, the
#          package build as the README tells it, CI=true scripts/test.sh
#   user   as a plain user: first without sudo (run.sh must say what is
#          missing and stop), then with sudo (NOPASSWD) the same commands
#          as root's
# Unmounts all it mounted at the end, also after a failure; the system
# stays, unmounted, in the chroots folder, and the next run starts again
# from the pristine base. Run as root:
#   bash scripts/fresh-debian.sh REV|BUNDLE NAME [root|user]
# HWGLANCE_CHROOTS: the chroots folder (default /work/chroots), outside any
# work tree. HWGLANCE_MIRROR: the Debian archive (default: the one this
# machine's apt uses, else http://deb.debian.org/debian). Writes its log to
# <chroots>/<NAME>-<mode>.log and a summary line with the times to
# standard output.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(git -C "$here" rev-parse --show-toplevel)"
[[ $# -ge 2 ]] || { sed -n '2,22s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2; exit 2; }
rev="$1"
name="$2"
mode="${3:-root}"
case "$name" in
  bookworm | trixie) suite="$name" ;;
  *) echo "fresh-debian: NAME is bookworm or trixie, not $name" >&2; exit 2 ;;
esac
case "$mode" in root | user) ;; *) echo "fresh-debian: the mode is root or user, not $mode" >&2; exit 2 ;; esac
[[ $(id -u) -eq 0 ]] || { echo "fresh-debian: run it as root (debootstrap, mount, chroot)" >&2; exit 1; }
chroots="${HWGLANCE_CHROOTS:-/work/chroots}"
case "$(realpath -m "$chroots")/" in
  "$(realpath "$repo")"/*) echo "fresh-debian: $chroots lies inside the work tree" >&2; exit 1 ;;
esac
mirror="${HWGLANCE_MIRROR:-$(sed -n 's|^URIs: *\(https\?://[^ ]*/debian\)/\?$|\1|p' /etc/apt/sources.list.d/*.sources \
  2>/dev/null | head -n 1)}"
mirror="${mirror:-http://deb.debian.org/debian}"
base="$chroots/base/$suite"
system="$chroots/$name"
log="$chroots/$name-$mode.log"
mkdir -p "$chroots/base"
scratch="$(mktemp -d)"

mounted=()
work=
# Ends the steps and what still runs inside the system (a wineserver, a
# tool a failed test left), by process id, and unmounts in the reverse
# order.
cleanup() {
  local pid link i
  if [[ -n "$work" ]]; then
    kill -KILL "$work" 2>/dev/null
    { wait "$work"; } 2>/dev/null
    echo "fresh-debian: stopped; log: $log" >&2
  fi
  for pid in /proc/[0-9]*; do
    link="$(readlink "$pid/root" 2>/dev/null)" || continue
    [[ "$link" == "$system" ]] && kill -KILL "${pid#/proc/}" 2>/dev/null
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || echo "fresh-debian: cannot unmount ${mounted[i]}" >&2
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Nothing of an earlier run may still be mounted in the system it replaces.
if grep -qF " $system/" /proc/self/mounts; then
  echo "fresh-debian: something is mounted below $system; unmount it first" >&2
  exit 1
fi

# The source: the bundle given, or one of REV alone.
if [[ -f "$rev" ]]; then
  cp "$rev" "$scratch/hwglance.bundle"
  rev="$(git bundle list-heads "$scratch/hwglance.bundle" | awk 'NR == 1 {print $2}')"
else
  sha="$(git -C "$repo" rev-parse --verify "$rev^{commit}")"
  git init -q --bare "$scratch/src.git"
  git -C "$scratch/src.git" fetch -q "$repo" "$sha"
  git -C "$scratch/src.git" update-ref refs/heads/fresh "$sha"
  git -C "$scratch/src.git" bundle create -q "$scratch/hwglance.bundle" fresh
  rev=fresh
fi

if [[ ! -d "$base" ]]; then
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
  echo "fresh-debian: making the $suite base from $mirror" >&2
  rm -rf "$base.tmp"
  debootstrap --variant=minbase "$suite" "$base.tmp" "$mirror" >"$chroots/base-$suite.log" 2>&1 ||
    { tail -n 20 "$chroots/base-$suite.log" >&2; exit 1; }
  mv "$base.tmp" "$base"
fi
rm -rf "$system"
cp -a "$base" "$system"
cp /etc/resolv.conf "$system/etc/resolv.conf"
install -m 644 "$scratch/hwglance.bundle" "$system/srv/hwglance.bundle"
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$system/$m"
  mounted+=("$system/$m")
done

# A script of steps for the system, run from a file with no input, in a
# clean environment and no locale; each step is timed, and the first
# failure ends them. It starts with a fresh clone of the bundle.
script() {
  local file="/srv/$1.sh"
  {
    cat <<EOF
set -uo pipefail
step() { local t=\$SECONDS name="\$1"; shift; echo "--- \$name"; "\$@"; local s=\$?; echo "--- \$name: \$((SECONDS - t)) s, status \$s"; return \$s; }
cd ~ && rm -rf hwglance
step "git clone" git clone -q -b ${rev#refs/heads/} /srv/hwglance.bundle hwglance || exit 1
cd hwglance
EOF
    cat
  } >"$system$file"
  chmod 644 "$system$file"
  echo "$file"
}
# as USER HOME COMMAND...: in the system, as USER, with that environment.
as() {
  local user="$1" home="$2"
  shift 2
  local spec=()
  [[ "$user" == root ]] || spec=(--userspec="$user:$user")
  chroot "${spec[@]}" "$system" /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" </dev/null
}
# The README's commands, and what each must show.
readme=$(script readme <<'EOF'
# run.sh's standard output holds the tool's lines alone (its input is at
# its end: the banner, and any line already due).
step "bash scripts/run.sh" bash -c 'bash scripts/run.sh </dev/null >run.out' || exit 1
head -n 1 run.out | grep -q 'made in' && ! grep -qv -e 'made in' -e '^CPU:' -e '^Memory:' -e '^Disk:' run.out ||
  { echo "run.sh's standard output holds more than the tool's lines:"; head -n 5 run.out; exit 1; }
step "bash scripts/deps.sh package" bash scripts/deps.sh package || exit 1
step "dpkg-buildpackage -us -uc -b" dpkg-buildpackage -us -uc -b || exit 1
ls ../hwglance_*.deb || exit 1
step "CI=true bash scripts/test.sh" env CI=true bash scripts/test.sh </dev/null || exit 1
EOF
)
# A new user without sudo: run.sh names what is missing and how to install
# it, and stops.
nosudo=$(script nosudo <<'EOF'
step "bash scripts/run.sh without sudo" bash -c 'bash scripts/run.sh </dev/null >run.out 2>run.err'
[ $? -eq 1 ] && [ ! -s run.out ] && grep -q 'missing Debian packages: cmake' run.err && grep -q 'apt-get install cmake' run.err ||
  { echo "without sudo run.sh said:"; cat run.out run.err; exit 1; }
cat run.err
EOF
)

status=0
start=$SECONDS
{
  echo "fresh-debian: $suite ($mirror), $mode, $(git -C "$scratch/src.git" rev-parse --short fresh 2>/dev/null || echo "$rev"), $(date -u)"
  as root /root bash -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q git' || exit
  if [[ "$mode" == root ]]; then
    as root /root bash "$readme"
  else
    as root /root useradd -m -s /bin/bash dev &&
      as dev /home/dev bash "$nosudo" &&
      as root /root bash -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q sudo &&
        echo "dev ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/dev && chmod 440 /etc/sudoers.d/dev' &&
      as dev /home/dev bash "$readme"
  fi
} >"$log" 2>&1 </dev/null &
# In the background, so that a signal ends the wait at once.
work=$!
wait "$work" || status=$?
work=
if [[ $status -eq 0 ]]; then
  echo "fresh-debian: $name $mode passed in $((SECONDS - start)) s; log: $log"
  sed -n 's/^--- \(.*: [0-9]* s, status [0-9]*\)$/  \1/p' "$log"
else
  tail -n 40 "$log"
  echo "fresh-debian: $name $mode FAILED (status $status); log: $log" >&2
fi
exit "$status"
