#!/bin/sh
# scripts/deps.sh, the Windows stage and the architectures stage choose by
# the machine's architecture (HWGLANCE_ARCH stands in for it here): their
# packages and stages on amd64 alone, a one-line skip elsewhere. Installing
# (with the apt doubles of apt-double/) writes one line of its own to
# standard error, apt's output only when apt fails, and nothing to standard
# output; without root or sudo, or with a sudo that wants a password and
# no terminal, it names what is missing and how to install it as root. The
# Debian 13 stage skips in one line where it is not asked for or cannot
# run.
#   deps_script.sh SOURCE_DIR COMMON_SH
set -u
. "$2"
src=$1
doubles=$(cd "$(dirname "$0")/apt-double" && pwd)

HWGLANCE_ARCH=amd64 bash "$src/scripts/deps.sh" --list test >"$tmp/amd64" || fail "--list test on amd64 failed"
HWGLANCE_ARCH=arm64 bash "$src/scripts/deps.sh" --list test >"$tmp/arm64" || fail "--list test on arm64 failed"
for p in cmake g++ dpkg-dev debhelper lintian autopkgtest clang clang-tidy libgtest-dev; do
    grep -qx -- "$p" "$tmp/amd64" && grep -qx -- "$p" "$tmp/arm64" || fail "$p is not wanted on both"
done
for p in wine64 g++-mingw-w64-x86-64 g++-s390x-linux-gnu g++-i686-linux-gnu qemu-user-static libc6:arm64 libc6:s390x; do
    grep -qx -- "$p" "$tmp/amd64" || fail "$p is not wanted on amd64"
    grep -qx -- "$p" "$tmp/arm64" && fail "$p is wanted on arm64"
done
# The Debian 13 stage's use: every test's packages but the cross compilers.
HWGLANCE_ARCH=amd64 bash "$src/scripts/deps.sh" --list toolchain >"$tmp/toolchain" || fail "--list toolchain failed"
for p in cmake dpkg-dev clang-tidy wine64 g++-mingw-w64-x86-64; do
    grep -qx -- "$p" "$tmp/toolchain" || fail "$p is not wanted for the toolchain"
done
for p in g++-s390x-linux-gnu qemu-user-static; do
    grep -qx -- "$p" "$tmp/toolchain" && fail "$p is wanted for the toolchain"
done
[ "$(HWGLANCE_ARCH=arm64 bash "$src/scripts/deps.sh" --list package | tr '\n' ' ')" = "cmake g++ make dpkg-dev build-essential debhelper googletest libgtest-dev man-db " ] ||
    fail "the package build wants $(HWGLANCE_ARCH=arm64 bash "$src/scripts/deps.sh" --list package | tr '\n' ' ')"

HWGLANCE_ARCH=arm64 bash "$src/scripts/stage-20-windows.sh" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] || fail "the Windows stage on arm64: status $status: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/out")" -eq 1 ] && grep -q '^stage-20-windows: skipped on arm64: .*amd64' "$tmp/out" && [ ! -s "$tmp/err" ] ||
    fail "the Windows stage on arm64 said: $(cat "$tmp/out" "$tmp/err")"
HWGLANCE_ARCH=arm64 bash "$src/scripts/stage-60-architectures.sh" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] && [ "$(wc -l <"$tmp/out")" -eq 1 ] && [ ! -s "$tmp/err" ] &&
    grep -q '^stage-60-architectures: skipped on arm64: .*amd64' "$tmp/out" ||
    fail "the architectures stage on arm64 said (status $status): $(cat "$tmp/out" "$tmp/err")"

# The Debian 13 stage, from a copy that nobody can read too: not asked for
# (no CI=true), and asked for but not root (as nobody where this runs as
# root).
as=
[ "$(id -u)" -eq 0 ] && as="setpriv --reuid=65534 --regid=65534 --clear-groups"
mkdir -p "$tmp/stage/scripts"
cp "$src/scripts/stage-80-debian13.sh" "$src/scripts/fresh-debian.sh" "$tmp/stage/scripts/"
chmod -R a+rX "$tmp"
for asked in "" CI=true; do
    $as env -u CI -u HWGLANCE_DEBIAN13 $asked bash "$tmp/stage/scripts/stage-80-debian13.sh" </dev/null >"$tmp/out" 2>"$tmp/err"
    status=$?
    want="it makes a fresh Debian 13 as root, with CI=true or HWGLANCE_DEBIAN13=1"
    [ -n "$asked" ] && want="making a Debian system needs root"
    [ "$status" -eq 0 ] && [ "$(wc -l <"$tmp/out")" -eq 1 ] && [ ! -s "$tmp/err" ] &&
        grep -q "^stage-80-debian13: skipped: $want" "$tmp/out" ||
        fail "the Debian 13 stage ${asked:-unasked} said (status $status): $(cat "$tmp/out" "$tmp/err")"
done

# install WHAT STATUS: deps.sh run with the doubles first on PATH, apt-get
# ending with STATUS.
install() {
    : >"$tmp/apt.log"
    PATH="$doubles:$PATH" APT_DOUBLE_LOG="$tmp/apt.log" APT_DOUBLE_STATUS=$2 HWGLANCE_ARCH=amd64 \
        bash "$src/scripts/deps.sh" run </dev/null >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ -s "$tmp/out" ] && fail "$1: standard output holds $(wc -l <"$tmp/out") lines: $(head -n 3 "$tmp/out")"
    [ "$(head -n 1 "$tmp/err")" = "deps.sh: installing cmake g++ make (apt-get)…" ] ||
        fail "$1: standard error starts with \"$(head -n 1 "$tmp/err")\""
}
install "apt succeeds" 0
[ "$status" -eq 0 ] || fail "apt succeeds: status $status"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "apt succeeds: standard error holds $(wc -l <"$tmp/err") lines"
[ "$(cat "$tmp/apt.log")" = "-q -y update
-q -y install --no-install-recommends cmake g++ make" ] || fail "apt-get was called as: $(cat "$tmp/apt.log")"
install "apt fails" 100
[ "$status" -eq 1 ] || fail "apt fails: status $status"
grep -q "^Get:399 " "$tmp/err" && grep -q "W: a warning of apt's" "$tmp/err" || fail "apt fails: its output is not shown"
tail -n 1 "$tmp/err" | grep -q "^deps.sh: apt-get could not install cmake g++ make" || fail "apt fails: last line $(tail -n 1 "$tmp/err")"

# The libraries of another architecture that the archive cannot give now
# (a mirror still syncing) cost the rest nothing: each architecture's are
# tried on their own, the one refused is named, and deps.sh succeeds.
: >"$tmp/apt.log"
PATH="$doubles:$PATH" APT_DOUBLE_LOG="$tmp/apt.log" APT_DOUBLE_REFUSE=":ppc64el" HWGLANCE_ARCH=amd64 \
    bash "$src/scripts/deps.sh" test </dev/null >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] || fail "a foreign library refused: status $status: $(cat "$tmp/err")"
[ -s "$tmp/out" ] && fail "a foreign library refused: standard output holds $(head -n 3 "$tmp/out")"
[ "$(grep -c '^deps.sh: the [a-z0-9]* libraries could not be installed' "$tmp/err")" -eq 1 ] &&
    grep -q '^deps.sh: the ppc64el libraries could not be installed now (apt-get: E: Failed to fetch .*): the architectures stage builds no ppc64el package$' "$tmp/err" ||
    fail "a foreign library refused, it says: $(cat "$tmp/err")"
for a in arm64 armhf i386 ppc64el s390x; do
    grep -qx "dpkg --add-architecture $a" "$tmp/apt.log" || fail "a foreign library refused: no dpkg --add-architecture $a"
done
grep -q '^-q -y install --no-install-recommends .*lintian' "$tmp/apt.log" &&
    ! grep '^-q -y install ' "$tmp/apt.log" | grep 'lintian' | grep -q ':' ||
    fail "a foreign library refused: the machine's own packages were not installed apart: $(cat "$tmp/apt.log")"
grep -qx -- '-q -y install --no-install-recommends libc6:s390x libstdc++6:s390x libgcc-s1:s390x' "$tmp/apt.log" ||
    fail "a foreign library refused: the s390x libraries were not installed on their own: $(cat "$tmp/apt.log")"

# Not root: as nobody where this runs as root, with no controlling terminal
# (setsid), as in CI, under ssh or cron, in a copy of deps.sh whose PATH
# holds the doubles named and these tools alone.
# not_root NAME DOUBLES...: deps.sh run in $tmp/NAME, its apt-get calls
# noted in $tmp/NAME/apt.log.
not_root() {
    _dir="$tmp/$1"
    shift
    mkdir -p "$_dir/bin"
    cp "$src/scripts/deps.sh" "$src/scripts/packages.txt" "$_dir/"
    for _double in dpkg-query "$@"; do
        [ -e "$_dir/bin/$_double" ] || cp "$doubles/$_double" "$_dir/bin/"
    done
    for _tool in cat dirname env grep id mktemp rm sh; do
        ln -s "$(command -v "$_tool")" "$_dir/bin/$_tool"
    done
    # What sudo runs is a program, never the shell's builtin true.
    ln -s /bin/true "$_dir/bin/true"
    : >"$_dir/apt.log"
    chmod 666 "$_dir/apt.log"
    chmod -R a+rX "$tmp"
    $as setsid -w env PATH="$_dir/bin" APT_DOUBLE_LOG="$_dir/apt.log" HWGLANCE_ARCH=amd64 \
        "$(command -v bash)" "$_dir/deps.sh" run </dev/null >"$tmp/out" 2>"$tmp/err"
    status=$?
}

# No sudo on PATH.
not_root nosudo
[ "$status" -eq 1 ] || fail "without sudo: status $status: $(cat "$tmp/err")"
[ -s "$tmp/out" ] && fail "without sudo: standard output holds $(cat "$tmp/out")"
grep -q "missing Debian packages: cmake g++ make" "$tmp/err" && grep -q "apt-get install cmake g++ make" "$tmp/err" ||
    fail "without sudo, it says: $(cat "$tmp/err")"

# A sudo that needs no password: deps.sh installs through it, as root does.
not_root nopasswd apt-get sudo
[ "$status" -eq 0 ] || fail "a sudo without a password: status $status: $(cat "$tmp/err")"
[ -s "$tmp/out" ] && fail "a sudo without a password: standard output holds $(cat "$tmp/out")"
[ "$(cat "$tmp/err")" = "deps.sh: installing cmake g++ make (apt-get)…" ] ||
    fail "a sudo without a password, it says: $(cat "$tmp/err")"
[ "$(cat "$tmp/nopasswd/apt.log")" = "-q -y update
-q -y install --no-install-recommends cmake g++ make" ] || fail "through sudo, apt-get was called as: $(cat "$tmp/nopasswd/apt.log")"

# A sudo that wants a password, with no terminal to type it in: what to
# run as root, not apt's output that is not there.
mkdir -p "$tmp/password/bin"
cat >"$tmp/password/bin/sudo" <<'EOF'
#!/bin/sh
[ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
{ true </dev/tty; } 2>/dev/null ||
    { echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2; exit 1; }
exec "$@"
EOF
chmod 755 "$tmp/password/bin/sudo"
not_root password apt-get
[ "$status" -eq 1 ] || fail "a password sudo: status $status: $(cat "$tmp/err")"
[ -s "$tmp/out" ] && fail "a password sudo: standard output holds $(cat "$tmp/out")"
grep -q "sudo needs a password, and there is no terminal" "$tmp/err" &&
    grep -q "as root, run: apt-get update && apt-get install cmake g++ make$" "$tmp/err" &&
    ! grep -q -e "its output is above" -e "^sudo: " "$tmp/err" ||
    fail "a password sudo without a terminal, it says: $(cat "$tmp/err")"

finish "deps.sh installs quietly, per architecture, and says what is missing where it cannot"
