#!/usr/bin/env bash
# Every Debian release architecture beside amd64: cross-builds the tool, the
# stand-in and the Linux tests for arm64, armhf, i386, ppc64el, s390x and
# riscv64 with Debian's cross compilers (cmake --preset <arch>, build-<arch>),
# runs the suite on each (ctest --preset <arch>: under qemu-user, i386 by
# the kernel itself), builds each architecture's Debian packages as Debian
# cross-builds them (dpkg-buildpackage -a<arch>) and checks them with
# lintian, compares the stand-in's answers for every fixture tree and
# SMBIOS table with this machine's byte for byte, and, as root, runs the tool
# and the stand-in from a file system that gives 64-bit inode numbers. The
# architectures go several at a time, each in its own log
# (build-<arch>/stage-60.log); the closing lines give each one's counts and
# every skipped test with its reason. HWGLANCE_JOBS caps the jobs (default:
# the machine's processors); HWGLANCE_ARCHES picks architectures. On a
# machine that is not amd64 it says so in one line and skips.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="${HWGLANCE_ARCH:-$(dpkg --print-architecture)}"
if [[ "$arch" != amd64 ]]; then
  echo "stage-60-architectures: skipped on $arch: the cross compilers and emulators it uses are Debian's for an amd64 host"
  exit 0
fi
fail() { echo "stage-60-architectures: $*" >&2; exit 1; }

declare -A triplet=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu
                    [ppc64el]=powerpc64le-linux-gnu [s390x]=s390x-linux-gnu [riscv64]=riscv64-linux-gnu)
declare -A qemu=([arm64]=aarch64 [armhf]=arm [ppc64el]=ppc64le [s390x]=s390x [riscv64]=riscv64)
read -r -a arches <<<"${HWGLANCE_ARCHES:-arm64 armhf i386 ppc64el s390x riscv64}"
for a in "${arches[@]}"; do
  [[ -n "${triplet[$a]:-}" ]] || fail "no such architecture here: $a"
  command -v "${triplet[$a]}-g++" >/dev/null || fail "${triplet[$a]}-g++ is missing (bash scripts/deps.sh test)"
  [[ -z "${qemu[$a]:-}" ]] || command -v "qemu-${qemu[$a]}-static" >/dev/null ||
    fail "qemu-${qemu[$a]}-static is missing (bash scripts/deps.sh test)"
done
for tool in lintian dpkg-deb dpkg-buildpackage; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/deps.sh test)"
done

# A test starts the tool, which starts the stand-in: each of those is a
# program of the target, which the kernel hands to qemu through binfmt_misc.
# qemu-user-static's package registers its handlers where systemd runs;
# elsewhere (a container, a machine without systemd) they are registered
# here from the package's own files, these alone, as root or through a
# sudo that needs no password.
as_root=()
for a in "${arches[@]}"; do
  q="${qemu[$a]:-}"
  [[ -n "$q" ]] || continue
  [[ "$(head -n 1 "/proc/sys/fs/binfmt_misc/qemu-$q" 2>/dev/null)" == enabled ]] && continue
  if [[ $(id -u) -ne 0 && ${#as_root[@]} -eq 0 ]]; then
    command -v sudo >/dev/null && sudo -n true 2>/dev/null ||
      fail "the kernel has no qemu handler for $a programs: as root, run scripts/stage-60-architectures.sh once, or register /usr/lib/binfmt.d/qemu-$q.conf (systemd-binfmt)"
    as_root=(sudo -n)
  fi
  if [[ ! -e /proc/sys/fs/binfmt_misc/register ]]; then
    "${as_root[@]}" mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
      fail "binfmt_misc cannot be mounted: $a programs cannot start each other"
  fi
  "${as_root[@]}" sh -c '[ -e "/proc/sys/fs/binfmt_misc/qemu-$1" ] || cat "/usr/lib/binfmt.d/qemu-$1.conf" >/proc/sys/fs/binfmt_misc/register
    echo 1 >"/proc/sys/fs/binfmt_misc/qemu-$1"' sh "$q" ||
    fail "the kernel took no qemu handler for $a programs (/usr/lib/binfmt.d/qemu-$q.conf)"
  echo "-- registered the kernel's handler for $a programs (/usr/lib/binfmt.d/qemu-$q.conf)"
done

jobs="${HWGLANCE_JOBS:-$(nproc)}"
# Two jobs to each architecture: a build of one runs while another's tests
# mostly wait on the emulator.
at_once=$(( jobs / 2 < 1 ? 1 : jobs / 2 ))
(( at_once > ${#arches[@]} )) && at_once=${#arches[@]}
each=$(( jobs / at_once < 1 ? 1 : jobs / at_once ))

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -SVersion)"

# This machine's answers, from the test build's stand-in core.
cmake -S "$root" --preset test >"$scratch/reference.log" 2>&1 || { cat "$scratch/reference.log"; exit 1; }
cmake --build "$root/build-test" -j "$jobs" --target standin_answers hwglance standin_powershell \
  >>"$scratch/reference.log" 2>&1 || { cat "$scratch/reference.log"; exit 1; }
"$root/build-test/standin/tests/standin_answers" >"$scratch/answers-amd64"

# The tool, started with `powershell` from `bin` first on PATH, and given
# its two Enters once its three lines are out (or after a minute).
report() {
  local bin="$1" tool="$2" out="$3" fifo
  fifo="$(mktemp -u "$scratch/enter.XXXXXX")"
  mkfifo "$fifo"
  PATH="$bin:/usr/bin:/bin" "$tool" <"$fifo" >"$out" 2>&1 &
  local pid=$! n=0
  exec 9>"$fifo"
  while (( n < 600 )) && [[ $(wc -l <"$out") -lt 4 ]] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    n=$((n + 1))
  done
  printf '\n\n' >&9
  exec 9>&-
  wait "$pid"
}

# The tool and the stand-in copied onto an overlay whose lower layer is a
# tmpfs: with xino, each file there has an inode number above 32 bits,
# which stat and readdir must take (the large-file interface). The fixture
# trees are read through it too. In a mount namespace of its own, as root.
wide_inodes() {
  local a="$1" build="$2" log="$3"
  if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null; then
    echo "-- $a: skipped the run on a file system with 64-bit inode numbers: it mounts one, as root" >>"$log"
    return 0
  fi
  local s="$build/wide-inodes"
  rm -rf "$s"
  mkdir -p "$s"/{lower,upper,work,merged}
  report "$build/standin" "$build/hwglance" "$s/plain.txt"
  unshare -m bash -eu -c '
    s=$1 build=$2 fixtures=$3
    mount --make-rprivate /
    mount -t tmpfs tmpfs "$s/lower"
    mkdir "$s/lower/bin"
    cp "$build/hwglance" "$s/lower/bin/hwglance"
    cp "$build/standin/powershell" "$s/lower/bin/powershell"
    cp -r "$fixtures" "$s/lower/fixtures"
    mount -t overlay overlay -o "lowerdir=$s/lower,upperdir=$s/upper,workdir=$s/work,xino=on" "$s/merged"
    stat -c %i "$s/merged/bin/powershell" >"$s/inode"
    mount --bind "$s/merged/fixtures" "$fixtures"
    "$build/standin/tests/standin_answers" >"$s/answers"
  ' bash "$s" "$build" "$root/standin/tests/fixtures" >>"$log" 2>&1 || return 1
  local inode
  inode="$(cat "$s/inode")"
  # Wider than the shell's arithmetic: compared as a number by awk.
  if ! awk -v inode="$inode" 'BEGIN { exit !(inode + 0 > 4294967295) }'; then
    echo "-- $a: this kernel's overlay gave inode $inode, not above 32 bits: the run proves nothing" >>"$log"
  fi
  cmp -s "$s/answers" "$scratch/answers-amd64" || {
    echo "-- $a: the stand-in's answers read through 64-bit inode numbers differ from amd64's" >>"$log"
    return 1
  }
  # The overlay again, now for the tool (a namespace's mounts end with it).
  unshare -m bash -eu -c '
    s=$1
    mount --make-rprivate /
    mount -t tmpfs tmpfs "$s/lower"
    mkdir "$s/lower/bin"
    cp "$2/hwglance" "$2/standin/powershell" "$s/lower/bin/"
    rm -rf "$s/upper" "$s/work" && mkdir "$s/upper" "$s/work"
    mount -t overlay overlay -o "lowerdir=$s/lower,upperdir=$s/upper,workdir=$s/work,xino=on" "$s/merged"
    . "$3"
    report "$s/merged/bin" "$s/merged/bin/hwglance" "$s/wide.txt"
  ' bash "$s" "$build" "$scratch/report.sh" >>"$log" 2>&1 || return 1
  # The lines come in the order their workers finish.
  if [[ "$(sort "$s/plain.txt")" != "$(sort "$s/wide.txt")" ]] || ! grep -q '^CPU:.' "$s/wide.txt"; then
    echo "-- $a: from a file system with 64-bit inode numbers the tool printed:" >>"$log"
    cat "$s/wide.txt" >>"$log"
    echo "-- and from its build folder:" >>"$log"
    cat "$s/plain.txt" >>"$log"
    return 1
  fi
  echo "-- $a: from a file system with 64-bit inode numbers (inode $inode) the tool prints what it prints from its build folder" >>"$log"
}
{ declare -f report; echo "scratch='$scratch'"; } >"$scratch/report.sh"

# package ARCH BUILD_DIR LOG: the architecture's packages as Debian
# cross-builds them (dpkg-buildpackage -a<arch>, build profiles cross and
# nocheck) from a copy of the tree in build-<arch>/package/, where they
# land; lintian-clean with --pedantic, named for the architecture and saying
# so, their programs linked against the target's C library (readelf).
package() {
  local a="$1" build="$2" log="$3"
  local out="$build/package"
  if ! dpkg-query -W -f='${db:Status-Status}' "libc6:$a" 2>/dev/null | grep -qx installed; then
    echo "-- $a: skipped the package: dpkg-shlibdeps reads its Depends from libc6:$a, libstdc++6:$a and libgcc-s1:$a, which are not installed (Debian 12's archive has no riscv64, a release architecture from Debian 13 on)" >>"$log"
    return 0
  fi
  rm -rf "$out"
  mkdir -p "$out/hwglance-$version"
  tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./debian/.debhelper \
    --exclude=./debian/hwglance --exclude=./debian/tmp -cf - . | tar -C "$out/hwglance-$version" -xf -
  (cd "$out/hwglance-$version" && CMAKE_EXPORT_COMPILE_COMMANDS=ON DEB_BUILD_OPTIONS="nocheck parallel=$each" \
    dpkg-buildpackage -a"$a" -Pcross,nocheck -us -uc -b) >"$out/build.log" 2>&1 ||
    { echo "-- $a: dpkg-buildpackage -a$a failed:" >>"$log"; tail -n 40 "$out/build.log" >>"$log"; return 1; }
  local deb="$out/hwglance_${version}_$a.deb"
  [[ -f "$deb" && -f "$out/hwglance-dbgsym_${version}_$a.deb" ]] ||
    { echo "-- $a: no hwglance_${version}_$a.deb and its -dbgsym" >>"$log"; return 1; }
  [[ "$(dpkg-deb -f "$deb" Architecture)" == "$a" ]] ||
    { echo "-- $a: $(basename "$deb") says Architecture: $(dpkg-deb -f "$deb" Architecture)" >>"$log"; return 1; }
  # lintian's own scratch files go with the stage's.
  TMPDIR="$scratch" lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental \
    "$out/hwglance_${version}_$a.changes" >"$build/lintian.txt" 2>&1 ||
    { echo "-- $a: lintian has findings:" >>"$log"; cat "$build/lintian.txt" >>"$log"; return 1; }
  sh "$root/dist/tests/hardening.sh" "$deb" \
    "$out/hwglance-$version/obj-$(dpkg-architecture -a"$a" -qDEB_HOST_GNU_TYPE 2>/dev/null)/compile_commands.json" \
    "$root/standin/tests/common.sh" >>"$log" 2>&1 || { echo "-- $a: the package's hardening falls short" >>"$log"; return 1; }
  echo "-- $a: $(basename "$deb") ($(stat -c %s "$deb") bytes), Architecture: $a, Depends: $(dpkg-deb -f "$deb" Depends); lintian --pedantic clean" >>"$log"
}

one() {
  local a="$1" build="$root/build-$1"
  local log="$build/stage-60.log"
  mkdir -p "$build"
  : >"$log"
  if [[ -n "${qemu[$a]:-}" ]]; then
    # The folder the toolchain file chose (cmake/linux-cross.cmake).
    export QEMU_LD_PREFIX="$build/qemu-prefix"
  fi
  {
    cmake -S "$root" --preset "$a" &&
    cmake --build "$build" -j "$each" &&
    (cd "$root" && ctest --preset "$a" -j "$each")
  } >>"$log" 2>&1 || { echo "-- $a: the build or its tests failed" >>"$log"; return 1; }

  package "$a" "$build" "$log" || return 1

  "$build/standin/tests/standin_answers" >"$build/answers" 2>>"$log" || return 1
  cmp "$build/answers" "$scratch/answers-amd64" >>"$log" 2>&1 ||
    { echo "-- $a: the stand-in's answers differ from amd64's (diff $build/answers against build-test's)" >>"$log"; return 1; }
  echo "-- $a: the stand-in's answers for $(grep -c '^== ' "$build/answers") queries over every fixture tree and SMBIOS table are amd64's, byte for byte" >>"$log"

  wide_inodes "$a" "$build" "$log"
}

# What ctest's output and the tests' own skip messages say.
counts() {
  local a="$1" build="$root/build-$1"
  local log="$build/stage-60.log"
  echo "$a: $(grep -c ' Passed ' "$log" || true) passed, $(grep -c '\*\*\*Skipped ' "$log" || true) skipped"
  awk '/^\[ RUN      \] / { name = $4 } /: Skipped$/ { getline; print "  skipped " name ": " $0 }' \
    "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
  grep "^-- $a: " "$log" | sed 's/^/  /'
}

echo "-- ${arches[*]}: $at_once at a time, $each jobs each"
start=$SECONDS
declare -A pid_of
failed=()
running=0
for a in "${arches[@]}"; do
  if (( running >= at_once )); then
    wait -n || true
    running=$((running - 1))
  fi
  one "$a" &
  pid_of[$a]=$!
  running=$((running + 1))
done
for a in "${arches[@]}"; do
  wait "${pid_of[$a]}" || failed+=("$a")
done
for a in "${arches[@]}"; do counts "$a"; done
echo "-- $(( SECONDS - start )) s"
if (( ${#failed[@]} )); then
  for a in "${failed[@]}"; do
    echo "== $a failed; the end of build-$a/stage-60.log:" >&2
    tail -n 40 "$root/build-$a/stage-60.log" >&2
  done
  exit 1
fi
echo "== stage-60-architectures passed"
