#!/bin/sh
# `cmake --install` into a scratch prefix: the stand-in lands outside bin/,
# and bin/hwglance, a launcher, runs the installed tool with it, also when
# reached through a link and after the whole tree has moved.
set -u
. "$(dirname -- "$0")/common.sh"
cmake=$1
build=$2
config=$3

"$cmake" --install "$build" --prefix "$tmp/prefix" --config "$config" >"$tmp/install.log" 2>&1 || {
    cat "$tmp/install.log"
    echo "FAIL: cmake --install"
    exit 1
}
[ -x "$tmp/prefix/bin/hwglance" ] || fail "no bin/hwglance"
[ -e "$tmp/prefix/bin/powershell" ] && fail "a program named powershell in bin/"
[ -n "$(find "$tmp/prefix" -name powershell -type f -perm -u+x)" ] || fail "no stand-in installed"

check_report() {
    # Only system folders on PATH: no stand-in but the installed one.
    PATH=/usr/bin:/bin run_report "$tmp/out" "$1"
    [ "$report_status" -eq 0 ] || fail "$1 ended with status $report_status: $(cat "$tmp/out.err")"
    head -n 1 "$tmp/out" | grep -q 'made in' || fail "$1: no banner first"
    for label in CPU Memory Disk; do
        report_line "$tmp/out" "$label:" >/dev/null || fail "$1: no $label: line"
    done
    report_line "$tmp/out" "CPU:" | grep -q ' \* .*核 .*线程$' || fail "$1: CPU line without figures"
}

check_report "$tmp/prefix/bin/hwglance"
cat "$tmp/out"
mkdir "$tmp/elsewhere"
ln -s "$tmp/prefix/bin/hwglance" "$tmp/elsewhere/hwglance"
check_report "$tmp/elsewhere/hwglance"
mv "$tmp/prefix" "$tmp/moved"
check_report "$tmp/moved/bin/hwglance"

finish "the installed launcher runs hwglance with its stand-in"
