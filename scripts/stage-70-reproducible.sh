#!/usr/bin/env bash
# Reproducible packages: the Debian packages (hwglance and its -dbgsym) are
# built twice with dpkg-buildpackage (DEB_BUILD_OPTIONS=nocheck), and, on
# amd64, the Windows zip as the windows preset builds it: first under the
# caller's own settings (the packages from a copy of the tree in
# build-reproducible/, where they land; the zip in build-windows/), then as
# another builder would: from a copy of the sources at a path of another
# length, in other build folders (on tmpfs, where the tree is on another
# file system), under the other umask (022 or 002), another time zone and
# locale, another HOME and number of jobs, with SOURCE_DATE_EPOCH set to
# the changelog's date where the caller leaves it unset (or the caller's,
# where set), and, where this may, as another user (nobody, for root) and
# under another host name. Fails when the two builds of a package differ in
# a single byte, saying what differs (dist/tests/same_package.sh: member
# listings and checksums, and diffoscope's report where it is installed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="${HWGLANCE_ARCH:-$(dpkg --print-architecture)}"
# Others build on this machine too; the second builder runs one job more.
jobs="$(( $(nproc) < 5 ? $(nproc) : 5 ))"
for tool in dpkg-buildpackage dpkg-deb dpkg-parsechangelog cmp sha256sum; do
  command -v "$tool" >/dev/null || { echo "stage-70-reproducible: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done
windows=0
if [[ "$arch" == amd64 ]]; then
  windows=1
  for tool in x86_64-w64-mingw32-g++-posix zip; do
    command -v "$tool" >/dev/null || { echo "stage-70-reproducible: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
  done
fi
fail() { echo "stage-70-reproducible: $*" >&2; exit 1; }
started=$SECONDS

# The second builder works on another kind of file system where it can
# (tmpfs, beside a tree that is not on one): another order of a folder's
# entries, other sizes of folders.
shm=
if [[ "$(stat -f -c %T "$root")" != tmpfs && "$(stat -f -c %T /dev/shm 2>/dev/null)" == tmpfs ]] &&
   [[ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 1048576 ]]; then
  shm=/dev/shm
fi
scratch="$(mktemp -d ${shm:+-p "$shm"})"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
other="$scratch/second-builder"
mkdir -p "$other/home"
copy="$other/sources"
# Another length for every path into the tree.
[[ ${#copy} -ne ${#root} ]] || copy="${copy}2"
mkdir -p "$copy"
# copy_tree FOLDER: the sources, without the build folders and what a
# package build leaves in the tree.
copy_tree() {
  tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./out --exclude='./obj-*' \
    --exclude=./debian/.debhelper --exclude=./debian/hwglance --exclude=./debian/tmp -cf - . | tar -C "$1" -xf -
}
copy_tree "$copy"

# The second builder's settings: each the other of the caller's.
if [[ "$(umask)" == 0022 ]]; then other_umask=0002; else other_umask=0022; fi
if [[ "${TZ:-}" == UTC-14 ]]; then other_tz=UTC+10; else other_tz=UTC-14; fi
caller_locale="$(locale 2>/dev/null | sed -n 's/^LC_CTYPE="\?\([^"]*\)"\?$/\1/p')"
other_locale="$(locale -a 2>/dev/null | grep -Evx 'C|POSIX|C\.utf8|C\.UTF-8' | grep -vx "$caller_locale" | head -n 1 || true)"
if [[ -z "$other_locale" ]]; then
  case "$caller_locale" in C.UTF-8 | C.utf8) other_locale=C ;; *) other_locale=C.UTF-8 ;; esac
fi
epoch="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$root/debian/changelog" -STimestamp)}"
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -SVersion)"
settings=(env -i "PATH=$PATH" "HOME=$other/home" "TZ=$other_tz" "LC_ALL=$other_locale" "LANG=$other_locale"
          "SOURCE_DATE_EPOCH=$epoch")
varied="build path${shm:+ on tmpfs}, umask $other_umask, TZ=$other_tz, LC_ALL=$other_locale, HOME, -j$((jobs + 1))"
[[ -n "${SOURCE_DATE_EPOCH:-}" ]] || varied+=", SOURCE_DATE_EPOCH set"
as=()
if [[ $(id -u) -eq 0 ]] && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  chown -R 65534:65534 "$other"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  settings+=(USER=nobody LOGNAME=nobody)
  varied+=", user nobody"
fi
# A host name of its own, where a UTS namespace may be had.
if [[ $(id -u) -eq 0 ]] && unshare --uts true 2>/dev/null; then
  as=(unshare --uts sh -c 'hostname another-builder && exec "$@"' sh "${as[@]}")
  varied+=", host name"
fi

# second PRESET BUILD_DIR [CMAKE_ARG...]: the zip built by the second
# builder.
second() {
  local preset=$1 dir=$2
  shift 2
  "${as[@]}" "${settings[@]}" bash -c 'umask "$1" && cd "$2" &&
    cmake -S . --preset "$3" -B "$4" "${@:6}" && cmake --build "$4" -j "$5" --target package' \
    sh "$other_umask" "$copy" "$preset" "$dir" "$((jobs + 1))" "$@"
}

# The Debian packages, from a tree whose parent they land in.
# debs TREE JOBS: dpkg-buildpackage in TREE, under the settings it runs with.
debs() {
  (cd "$1" && DEB_BUILD_OPTIONS="nocheck parallel=$2" dpkg-buildpackage -us -uc -b -Pnocheck)
}
second_debs() {
  "${as[@]}" "${settings[@]}" bash -c "umask $other_umask && $(declare -f debs) && debs \"\$1\" \"\$2\"" \
    sh "$copy" "$((jobs + 1))"
}

# compare WHAT FIRST SECOND
compare() {
  [[ -f "$2" ]] || fail "the first build made no $1"
  [[ -f "$3" ]] || fail "the second build made no $1"
  if sh "$root/dist/tests/same_package.sh" "$2" "$3" >"$scratch/differences" 2>&1; then
    echo "-- $1: the same $(stat -c %s "$2") bytes from both builders"
  else
    cat "$scratch/differences"
    fail "$1 differs between the two builds (what the second varied: $varied)"
  fi
}

echo "-- the second builder: $varied"
first="$root/build-reproducible"
rm -rf "$first"
mkdir -p "$first/hwglance-$version"
copy_tree "$first/hwglance-$version"
debs "$first/hwglance-$version" "$jobs" >"$scratch/first-deb.log" 2>&1 ||
  { tail -n 60 "$scratch/first-deb.log"; fail "the first build of the Debian packages failed"; }
second_debs >"$scratch/second-deb.log" 2>&1 ||
  { tail -n 60 "$scratch/second-deb.log"; fail "the second build of the Debian packages failed"; }
built="$(dpkg --print-architecture)"
for deb in "hwglance_${version}_$built.deb" "hwglance-dbgsym_${version}_$built.deb"; do
  compare "$deb" "$first/$deb" "$(dirname "$copy")/$deb"
done

if [[ $windows == 1 ]]; then
  build="$root/build-windows"
  rm -f "$build"/hwglance-*-win64.zip
  { cmake -S "$root" --preset windows && cmake --build "$build" -j "$jobs" --target package; } >"$scratch/first-zip.log" 2>&1 ||
    { cat "$scratch/first-zip.log"; fail "the first build of the Windows zip failed"; }
  second windows "$other/build-zip" -DBUILD_TESTING=OFF >"$scratch/second-zip.log" 2>&1 ||
    { cat "$scratch/second-zip.log"; fail "the second build of the Windows zip failed"; }
  zip="$(basename "$(echo "$build"/hwglance-*-win64.zip)")"
  compare "$zip" "$build/$zip" "$other/build-zip/$zip"
else
  echo "-- skipped on $arch: the Windows zip, which is built on amd64"
fi
echo "== stage-70-reproducible passed ($((SECONDS - started)) s)"
