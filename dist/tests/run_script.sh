#!/bin/sh
# scripts/run.sh in a copy of the source tree: one line on standard error
# before a build with work to do (the first, and one after a source
# changed), none when the build is up to date, and one from deps.sh when
# it installs; the tool runs each time, and standard output holds its lines
# alone.
#   run_script.sh SOURCE_DIR COMMON_SH
set -u
. "$2"
mkdir "$tmp/src"
tar -C "$1" --exclude='./build*' --exclude=./.git --exclude=./out -cf - . | tar -C "$tmp/src" -xf - ||
    { echo "FAIL: copying the source tree"; exit 1; }

# run WHAT WANTED_STDERR: scripts/run.sh with its input at its end, and
# $run_path before PATH. Standard output holds the tool's lines alone.
run_path=
run() {
    PATH="$run_path$PATH" bash "$tmp/src/scripts/run.sh" </dev/null >"$tmp/out" 2>"$tmp/err"
    _status=$?
    [ "$_status" -eq 0 ] || fail "$1: status $_status: $(cat "$tmp/err")"
    head -n 1 "$tmp/out" | grep -q 'made in' || fail "$1: the tool printed no banner"
    grep -qv -e 'made in' -e '^CPU:' -e '^Memory:' -e '^Disk:' "$tmp/out" &&
        fail "$1: standard output holds more than the tool's lines: $(grep -v -e 'made in' "$tmp/out" | head -n 3)"
    printf '%s' "$2" | cmp -s - "$tmp/err" || fail "$1: standard error is \"$(cat "$tmp/err")\", not \"$2\""
}

run "a fresh tree" "building hwglance…
"
run "an up-to-date build" ""
# What deps.sh installs, through a noisy apt-get double, stays off
# standard output.
run_path="$(cd "$(dirname "$0")/apt-double" && pwd):"
run "packages to install" "deps.sh: installing cmake g++ make (apt-get)…
"
run_path=
touch "$tmp/src/hardware/cpu.cpp"
run "a changed source" "building hwglance…
"
finish "scripts/run.sh says it builds exactly when it does"
