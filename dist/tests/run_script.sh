#!/bin/sh
# scripts/run.sh in a copy of the source tree: one line on standard error
# before a build with work to do (the first, and one after a source
# changed), none when the build is up to date; the tool runs each time.
#   run_script.sh SOURCE_DIR COMMON_SH
set -u
. "$2"
mkdir "$tmp/src"
tar -C "$1" --exclude='./build*' --exclude=./.git --exclude=./out -cf - . | tar -C "$tmp/src" -xf - ||
    { echo "FAIL: copying the source tree"; exit 1; }

# run WHAT WANTED_STDERR: scripts/run.sh with its input at its end.
run() {
    bash "$tmp/src/scripts/run.sh" </dev/null >"$tmp/out" 2>"$tmp/err"
    _status=$?
    [ "$_status" -eq 0 ] || fail "$1: status $_status: $(cat "$tmp/err")"
    head -n 1 "$tmp/out" | grep -q 'made in' || fail "$1: the tool printed no banner"
    printf '%s' "$2" | cmp -s - "$tmp/err" || fail "$1: standard error is \"$(cat "$tmp/err")\", not \"$2\""
}

run "a fresh tree" "building hwglance…
"
run "an up-to-date build" ""
touch "$tmp/src/hardware/cpu.cpp"
run "a changed source" "building hwglance…
"
finish "scripts/run.sh says it builds exactly when it does"
