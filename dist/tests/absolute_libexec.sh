#!/bin/sh
# A build whose libexec folder is absolute (CMAKE_INSTALL_LIBEXECDIR=/…, as
# a distribution may put it outside the prefix), here one whose name holds
# a blank: the install puts the tool and the stand-in there and only the
# launcher in the prefix, and the launcher runs them from that very folder,
# also after the prefix has moved. An install into DESTDIR, stripped, puts
# everything below DESTDIR and nothing in the folder itself, and its
# launcher, run from there, looks in that folder alone.
#   absolute_libexec.sh CMAKE CXX SOURCE_DIR COMMON_SH
set -u
cmake=$1
cxx=$2
src=$3
. "$4"
libexec="$tmp/lib exec"
build=$tmp/build

# step WHAT COMMAND...: COMMAND, its output in $tmp/WHAT.log, which is shown
# where it fails, and then the test ends.
step() {
    _what=$1
    shift
    "$@" >"$tmp/$_what.log" 2>&1 || {
        tail -n 30 "$tmp/$_what.log"
        fail "$_what failed"
        finish
    }
}
step configure "$cmake" -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_INSTALL_PREFIX="$tmp/prefix" -DCMAKE_INSTALL_LIBEXECDIR="$libexec"
step build "$cmake" --build "$build" -j "${HWGLANCE_JOBS:-2}"
step install "$cmake" --install "$build" --strip

[ -x "$tmp/prefix/bin/hwglance" ] || fail "no bin/hwglance in the prefix"
for program in hwglance powershell; do
    [ -x "$libexec/hwglance/$program" ] || fail "no $program in $libexec/hwglance"
done
[ -e "$tmp/prefix/libexec" ] && fail "a libexec folder in the prefix: $(find "$tmp/prefix/libexec")"

# ran WHAT LAUNCHER: the launcher gives the whole report.
ran() {
    PATH=/usr/bin:/bin run_report "$tmp/report.$1" "$2"
    [ "$report_status" -eq 0 ] || fail "$1: status $report_status: $(cat "$tmp/report.$1.err")"
    report_line "$tmp/report.$1" "CPU:" | grep -q ' \* .*核 .*线程$' || fail "$1: no CPU line with figures: $(cat "$tmp/report.$1")"
    for label in Memory Disk; do
        report_line "$tmp/report.$1" "$label:" >/dev/null || fail "$1: no $label: line"
    done
}
ran installed "$tmp/prefix/bin/hwglance"
mv "$tmp/prefix" "$tmp/moved" || exit 1
ran moved "$tmp/moved/bin/hwglance"

# Into DESTDIR: nothing lands in the folder itself, and the programs there
# are stripped of the compilers' names as any stripped install's are.
rm -r "$libexec" || exit 1
DESTDIR=$tmp/dest step destdir "$cmake" --install "$build" --strip
[ -e "$libexec" ] && fail "the install into DESTDIR wrote into $libexec"
for program in hwglance powershell; do
    file=$tmp/dest$libexec/hwglance/$program
    [ -x "$file" ] || fail "no $program in DESTDIR's $libexec/hwglance"
    readelf -S "$file" | grep -q '\.comment' && fail "DESTDIR's $program keeps its .comment section"
done
PATH=/usr/bin:/bin "$tmp/dest$tmp/prefix/bin/hwglance" </dev/null >"$tmp/refused.out" 2>"$tmp/refused.err"
status=$?
[ "$status" -eq 1 ] || fail "DESTDIR's launcher, with no $libexec/hwglance: status $status"
[ -s "$tmp/refused.out" ] && fail "DESTDIR's launcher ran a tool: $(cat "$tmp/refused.out")"
grep -qF "missing: $libexec/hwglance " "$tmp/refused.err" ||
    fail "DESTDIR's launcher did not name the missing $libexec/hwglance: $(cat "$tmp/refused.err")"

finish "a build with an absolute libexec folder installs the tool and the stand-in there, and its launcher runs them from it"
