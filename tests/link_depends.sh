#!/bin/sh
# A program linked statically relinks when an archive of the C library that
# the link copied into it changes (a libc6-dev update), as when one of its
# own objects does, and only then: the compiler here is wrapped so that it
# links a copy of the C library's archive in the test's own folder, whose
# time the test moves on.
#   link_depends.sh CMAKE CXX ROOT COMMON_SH
set -u
cmake=$1
cxx=$2
root=$3
. "$4"

archive=$("$cxx" -print-file-name=libc.a)
[ -f "$archive" ] || { echo "SKIP: this compiler names no static C library ($archive)"; exit 77; }
mkdir "$tmp/lib" "$tmp/bin"
cp "$archive" "$tmp/lib/libc.a" || exit 1
# The copy comes first on the link's search path.
cat >"$tmp/bin/c++" <<WRAPPER
#!/bin/sh
exec "$cxx" -L"$tmp/lib" "\$@"
WRAPPER
chmod +x "$tmp/bin/c++"

"$cmake" -S "$root/tests/link_depends" -B "$tmp/build" -DHWGLANCE_ROOT="$root" -DCMAKE_CXX_COMPILER="$tmp/bin/c++" \
    >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; echo "FAIL: the configure failed"; exit 1; }
grep -q -- "-static-pie" "$tmp/build/CMakeCache.txt" ||
    { echo "SKIP: this toolchain links no static-pie: the programs are not linked statically"; exit 77; }
# build NAME: builds, and says whether the program was linked.
build() {
    "$cmake" --build "$tmp/build" >"$tmp/$1.log" 2>&1 || { cat "$tmp/$1.log"; fail "$1: the build failed"; }
    grep -q 'Linking CXX executable program' "$tmp/$1.log"
}
build first || fail "the first build linked no program"
"$tmp/build/program" | grep -qx linked || fail "the program does not run"
build unchanged && fail "a build with nothing changed linked the program again"
# The archive as an update leaves it: a later time.
sleep 1
touch "$tmp/lib/libc.a"
build updated || fail "the program was not linked again after the C library's archive changed"
build unchanged-again && fail "a build after the relink linked the program once more"

finish "a static program relinks when the C library's archive changes, and only then"
