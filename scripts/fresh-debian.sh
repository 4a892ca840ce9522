#!/usr/bin/env bash
# A fresh minimal Debian, as a new user meets it: the system NAME-MODE
# (bookworm or trixie) is made from a pristine copy of a minimal base
# (debootstrap --variant=minbase from the archive this machine's apt
# sources name, made once and kept), with /proc, /sys, /dev and /dev/pts
# bound into it, a /dev/shm of its own and the source copied in as a git
# bundle of REV, and runs, with LANG and LC_ALL unset:
#   root       as root (umask 022): apt-get install git, git clone,
#              scripts/run.sh, the package build as the README tells it,
#              CI=true scripts/test.sh
#   user       as a plain user (umask 002): first without sudo (run.sh
#              must say what is missing and stop), then with sudo
#              (NOPASSWD) the same commands as root's
#   toolchain  as that user with sudo: scripts/deps.sh toolchain, then the
#              parts of the test command that depend on the toolchain's
#              version: the Linux build and suite (the test presets), the
#              clang-tidy, sanitizer and Windows stages (each runs, also
#              after one failed); scripts/stage-80-debian13.sh runs this
# REV is a commit, a git bundle, or "." for the work tree as it is: HEAD
# and, where the tree holds changes that are not committed, a commit of
# them on top of it (made in a scratch repository; this one stays as it
# was). Downloaded packages are kept for the next run in
# <chroots>/cache/<NAME> (apt checks each against the archive's signed
# index before it uses it). Unmounts all it mounted at the end, also after
# a failure, and ends what still runs in the system; after a pass the
# system goes, after a failure it stays, unmounted, for a look. Run as root:
#   bash scripts/fresh-debian.sh REV|BUNDLE|. NAME [root|user|toolchain]
#   bash scripts/fresh-debian.sh --check NAME   why it cannot run here, if so
# HWGLANCE_CHROOTS: the chroots folder (default /work/chroots), outside any
# work tree. HWGLANCE_JOBS goes on to the builds in the system. Writes its
# log to HWGLANCE_FRESH_LOG (default <chroots>/<NAME>-<MODE>.log), and a
# summary with the time of each step to standard output.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
usage() { awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "${BASH_SOURCE[0]}" >&2; exit 2; }
check=0
if [[ "${1:-}" == --check ]]; then
  check=1
  shift
  [[ $# -eq 1 ]] || usage
  set -- . "$1"
fi
[[ $# -ge 2 && $# -le 3 ]] || usage
rev="$1"
name="$2"
mode="${3:-root}"
case "$name" in
  bookworm | trixie) suite="$name" ;;
  *) echo "fresh-debian: NAME is bookworm or trixie, not $name" >&2; exit 2 ;;
esac
case "$mode" in root | user | toolchain) ;; *) echo "fresh-debian: the mode is root, user or toolchain, not $mode" >&2; exit 2 ;; esac
chroots="${HWGLANCE_CHROOTS:-/work/chroots}"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# The Debian archive of this machine's apt sources, in either format: a
# URI whose path ends in /debian (not the security archive, nor another
# vendor's).
archive="$(
  {
    sed -n 's/^[[:space:]]*URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | tr ' \t' '\n\n'
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\{0,1\}\([^[:space:]]\+\).*/\2/p' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
  } | grep -m 1 -E '^https?://[^[:space:]]+/debian/?$' | sed 's|/$||' || true
)"
# Why this machine cannot make the system, if it cannot.
why=
if [[ $(id -u) -ne 0 ]]; then
  why="making a Debian system needs root (debootstrap, mount, chroot)"
elif ! command -v debootstrap >/dev/null; then
  why="debootstrap is missing (bash scripts/deps.sh test installs it)"
elif [[ ! -r "$keyring" ]]; then
  why="$keyring is missing, and debootstrap checks the archive with it (bash scripts/deps.sh test installs it)"
elif [[ -z "$archive" ]]; then
  why="this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/) name no Debian archive, a URI ending in /debian, to make the system from"
elif ! command -v git >/dev/null || ! git -C "$repo" rev-parse --git-dir >/dev/null 2>&1; then
  why="the source is no git work tree, or git is missing"
fi
if [[ $check == 1 ]]; then
  [[ -z "$why" ]] || { echo "$why"; exit 1; }
  exit 0
fi
[[ -z "$why" ]] || { echo "fresh-debian: $why" >&2; exit 1; }
case "$(realpath -m "$chroots")/" in
  "$(realpath "$repo")"/*) echo "fresh-debian: $chroots lies inside the work tree" >&2; exit 1 ;;
esac
base="$chroots/base/$suite"
cache="$chroots/cache/$suite"
system="$chroots/$name-$mode"
log="${HWGLANCE_FRESH_LOG:-$chroots/$name-$mode.log}"
mkdir -p "$chroots/base" "$cache"
# One run of a system at a time; another system may run beside it. Before
# the cleanup is set: a run refused here ends nothing of the other's.
exec 8>"$system.lock"
flock -n 8 || { echo "fresh-debian: another run uses $system" >&2; exit 1; }
# Nothing of an earlier run may still be mounted in the system it replaces.
if grep -qF -e " $system " -e " $system/" /proc/self/mounts; then
  echo "fresh-debian: something is mounted below $system; unmount it first" >&2
  exit 1
fi
scratch="$(mktemp -d)"

work=
# Ends the steps and what still runs inside the system (a wineserver, a
# tool a failed test left, a system made inside it), by process id, and
# unmounts it and what is mounted below it, the deepest first: the binds
# made here, and those of a system made inside it whose run was ended.
cleanup() {
  local pid link point
  # Every part runs, whatever one before it returned.
  set +e
  if [[ -n "$work" ]]; then
    kill -KILL "$work" 2>/dev/null
    { wait "$work"; } 2>/dev/null
    echo "fresh-debian: stopped; log: $log" >&2
  fi
  for pid in /proc/[0-9]*; do
    link="$(readlink "$pid/root" 2>/dev/null)" || continue
    [[ "$link" == "$system" || "$link" == "$system"/* ]] && kill -KILL "${pid#/proc/}" 2>/dev/null
  done
  awk -v top="$system" '$2 == top || index($2, top "/") == 1 {print $2}' /proc/self/mounts | sort -r |
  while read -r point; do
    umount "$point" 2>/dev/null || umount -l "$point" || echo "fresh-debian: cannot unmount $point" >&2
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP


# The source: the bundle given, or one made of REV alone, or of the work
# tree as it is.
if [[ -f "$rev" ]]; then
  cp "$rev" "$scratch/hwglance.bundle"
  branch="$(git bundle list-heads "$scratch/hwglance.bundle" | awk 'NR == 1 {sub("^refs/heads/", "", $2); print $2}')"
  described="$rev"
else
  commit="$(git -C "$repo" rev-parse --verify "$([[ "$rev" == . ]] && echo HEAD || echo "$rev")^{commit}")"
  described="$(git -C "$repo" rev-parse --short "$commit")"
  src="$scratch/src.git"
  git init -q --bare "$src"
  git -C "$repo" rev-parse --path-format=absolute --git-common-dir | sed 's|$|/objects|' >"$src/objects/info/alternates"
  sha="$commit"
  if [[ "$rev" == . ]]; then
    # What git would commit with `git add -A`: tracked files as they are,
    # and new ones that it does not ignore.
    cp "$(git -C "$repo" rev-parse --path-format=absolute --git-path info/exclude)" "$src/info/exclude" 2>/dev/null || true
    tree="$(export GIT_DIR="$src" GIT_WORK_TREE="$repo" GIT_INDEX_FILE="$scratch/index"
      git read-tree "$commit" && git add -A && git write-tree)"
    if [[ "$tree" != "$(git -C "$repo" rev-parse "$commit^{tree}")" ]]; then
      sha="$(GIT_AUTHOR_NAME=fresh-debian GIT_AUTHOR_EMAIL=fresh-debian@localhost GIT_COMMITTER_NAME=fresh-debian \
        GIT_COMMITTER_EMAIL=fresh-debian@localhost git --git-dir="$src" commit-tree -p "$commit" \
        -m "The work tree's changes, not committed" "$tree")"
      described="$described and the work tree's changes, not committed"
    fi
  fi
  git --git-dir="$src" update-ref refs/heads/fresh "$sha"
  git --git-dir="$src" bundle create -q "$scratch/hwglance.bundle" fresh
  branch=fresh
fi

# The base, made once: debootstrap checks what it downloads against the
# archive's keyring.
exec 9>"$base.lock"
flock 9
if [[ ! -d "$base" ]]; then
  echo "fresh-debian: making the $suite base from $archive" >&2
  rm -rf --one-file-system "$base.tmp"
  debootstrap --variant=minbase --keyring="$keyring" "$suite" "$base.tmp" "$archive" >"$chroots/base-$suite.log" 2>&1 ||
    { tail -n 20 "$chroots/base-$suite.log" >&2; exit 1; }
  mv "$base.tmp" "$base"
fi
flock -u 9
rm -rf --one-file-system "$system"
cp -a "$base" "$system"
cp /etc/resolv.conf "$system/etc/resolv.conf"
install -m 644 "$scratch/hwglance.bundle" "$system/srv/hwglance.bundle"
# The packages downloaded before, as links (the same file system, and no
# mount between: before the one below, and after the cleanup): apt takes
# one only where it matches the archive's index, and the system's new ones
# go back to the cache at the end.
find "$cache" -maxdepth 1 -name '*.deb' -exec ln -t "$system/var/cache/apt/archives" {} + 2>/dev/null || true
keep() { find "$system/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -links 1 -exec ln -t "$cache" {} + 2>/dev/null || true; }
# The system's root is a mount point, as a machine's or a container's is:
# unshare and mount --make-rprivate / refuse one that is not.
mount --bind "$system" "$system"
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$system/$m"
done
# A shared-memory folder of its own, open to all as a Debian system's is,
# not the bare folder of the machine's /dev below its own mount.
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$system/dev/shm"

# A script of steps for the system, run from a file with no input, in a
# clean environment and no locale; each step is timed. It starts with a
# fresh clone of the bundle.
script() {
  local file="/srv/$1.sh"
  {
    cat <<EOF
set -uo pipefail
step() { local t=\$SECONDS name="\$1"; shift; echo "--- \$name"; "\$@"; local s=\$?; echo "--- \$name: \$((SECONDS - t)) s, status \$s"; return \$s; }
cd ~ && rm -rf hwglance
step "git clone" git clone -q -b $branch /srv/hwglance.bundle hwglance || exit 1
cd hwglance
EOF
    cat
  } >"$system$file"
  chmod 644 "$system$file"
  echo "$file"
}
# as USER HOME COMMAND...: in the system, as USER, with that environment
# and the umask Debian gives root (022) or a user (002).
as() {
  local user="$1" home="$2" mask=002
  shift 2
  local spec=() jobs=()
  [[ "$user" == root ]] && mask=022 || spec=(--userspec="$user:$user")
  [[ -z "${HWGLANCE_JOBS:-}" ]] || jobs=(HWGLANCE_JOBS="$HWGLANCE_JOBS")
  chroot "${spec[@]}" "$system" /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${jobs[@]}" \
    /bin/sh -c 'umask "$0" && exec "$@"' "$mask" "$@" </dev/null 8>&- 9>&-
}
# The README's commands, and what each must show.
readme=$(script readme <<'EOF'
# run.sh's standard output holds the tool's lines alone (its input is at
# its end: the banner, and any line already due). What it said is kept
# beside the clone, which stays as git made it.
step "bash scripts/run.sh" bash -c 'bash scripts/run.sh </dev/null >../run.out' || exit 1
head -n 1 ../run.out | grep -q 'made in' && ! grep -qv -e 'made in' -e '^CPU:' -e '^Memory:' -e '^Disk:' ../run.out ||
  { echo "run.sh's standard output holds more than the tool's lines:"; head -n 5 ../run.out; exit 1; }
step "bash scripts/deps.sh package" bash scripts/deps.sh package || exit 1
step "dpkg-buildpackage -us -uc -b" dpkg-buildpackage -us -uc -b || exit 1
ls ../hwglance_*.deb || exit 1
step "CI=true bash scripts/test.sh" env CI=true bash scripts/test.sh </dev/null || exit 1
EOF
)
# A new user without sudo: run.sh names what is missing and how to install
# it, and stops.
nosudo=$(script nosudo <<'EOF'
step "bash scripts/run.sh without sudo" bash -c 'bash scripts/run.sh </dev/null >../run.out 2>../run.err'
[ $? -eq 1 ] && [ ! -s ../run.out ] && grep -q 'missing Debian packages: cmake' ../run.err &&
  grep -q 'apt-get install cmake' ../run.err || { echo "without sudo run.sh said:"; cat ../run.out ../run.err; exit 1; }
cat ../run.err
EOF
)
# The parts of the test command that depend on the toolchain's version,
# each through its usual entry.
toolchain=$(script toolchain <<'EOF'
export HWGLANCE_JOBS="${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
step "bash scripts/deps.sh toolchain" bash scripts/deps.sh toolchain || exit 1
failed=0
step "linux (the test presets)" bash -c 'cmake --preset test && cmake --build --preset test -j "$HWGLANCE_JOBS" &&
  ctest --preset test -j "$HWGLANCE_JOBS"' || failed=1
for stage in 10-tidy 30-sanitizers 20-windows; do
  step "bash scripts/stage-$stage.sh" bash "scripts/stage-$stage.sh" || failed=1
done
exit $failed
EOF
)

status=0
start=$SECONDS
{
  echo "fresh-debian: $suite ($archive), $mode, $described, $(date -u)"
  as root /root bash -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends git' ||
    exit
  case "$mode" in
    root) as root /root bash "$readme" ;;
    user | toolchain)
      as root /root useradd -m -s /bin/bash dev || exit
      if [[ "$mode" == user ]]; then as dev /home/dev bash "$nosudo" || exit; fi
      as root /root bash -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends sudo &&
        echo "dev ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/dev && chmod 440 /etc/sudoers.d/dev' || exit
      if [[ "$mode" == user ]]; then as dev /home/dev bash "$readme"; else as dev /home/dev bash "$toolchain"; fi
      ;;
  esac
} >"$log" 2>&1 </dev/null &
# In the background, so that a signal ends the wait at once.
work=$!
wait "$work" || status=$?
work=
cleanup
trap - EXIT
keep
if [[ $status -eq 0 ]]; then
  echo "fresh-debian: $name $mode passed in $((SECONDS - start)) s; log: $log"
else
  # The end of the log, unless the caller that named it shows it.
  [[ -n "${HWGLANCE_FRESH_LOG:-}" ]] || tail -n 40 "$log"
  echo "fresh-debian: $name $mode FAILED (status $status) in $((SECONDS - start)) s; log: $log" >&2
fi
sed -n 's/^--- \(.*: [0-9]* s, status [0-9]*\)$/  \1/p' "$log"
# The system goes after a pass, where nothing is mounted in it any more.
if [[ $status -eq 0 ]] && ! grep -qF -e " $system " -e " $system/" /proc/self/mounts; then
  rm -rf --one-file-system "$system"
else
  echo "fresh-debian: the system stays in $system" >&2
fi
exit "$status"
