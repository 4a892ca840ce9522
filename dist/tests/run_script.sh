#!/bin/sh
# scripts/run.sh in a copy of the source tree: one line on standard error
# before a build with work to do (the first, and one after a source
# changed), none when the build is up to date, and one from deps.sh when
# it installs; the tool runs each time, and standard output holds its lines
# alone. On a terminal, what was typed during the build does not end it.
#   run_script.sh SOURCE_DIR COMMON_SH
set -u
. "$2"
# A build tool's settings from a make that runs this test (a Debian
# package's `make test`) are not run.sh's: its build runs a make of its own.
unset MAKEFLAGS MFLAGS MAKELEVEL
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

# On a terminal: Enter pressed twice during the build is dropped, one line
# says how to end the tool, and it shows its report, ended by Enter pressed
# twice once its lines are there (script(1) makes the terminal; its
# transcript has both outputs).
touch "$tmp/src/hardware/cpu.cpp"
mkfifo "$tmp/keys"
: >"$tmp/term"
{
    printf '\r\r'
    _waited=0
    while [ "$(grep -c -e '^CPU:' -e '^Memory:' -e '^Disk:' "$tmp/term")" -lt 3 ] && [ "$_waited" -lt 300 ]; do
        sleep 0.1
        _waited=$((_waited + 1))
    done
    printf '\r\r'
    # The keys stay open until script has ended: at their end, script
    # would end the terminal's input too.
    _waited=0
    while [ ! -e "$tmp/ended" ] && [ "$_waited" -lt 3000 ]; do
        sleep 0.1
        _waited=$((_waited + 1))
    done
} >"$tmp/keys" &
typist=$!
timeout 300 script -qfec "bash '$tmp/src/scripts/run.sh'" /dev/null <"$tmp/keys" >"$tmp/term" 2>&1
status=$?
: >"$tmp/ended"
wait "$typist"
tr -d '\r' <"$tmp/term" >"$tmp/shown"
[ "$status" -eq 0 ] || fail "on a terminal: status $status: $(cat "$tmp/shown")"
[ "$(grep -c '^press Enter twice to end hwglance$' "$tmp/shown")" -eq 1 ] ||
    fail "on a terminal, it does not say once how to end the tool: $(cat "$tmp/shown")"
for label in CPU: Memory: Disk:; do
    grep -q "^$label" "$tmp/shown" || fail "on a terminal, the tool shows no $label line: $(cat "$tmp/shown")"
done

# On a terminal, as a background job (a process group of its own, set -m):
# it leaves the foreground's input alone and does not stop before the tool
# starts. The job ends once it has said how to end the tool.
cat >"$tmp/background.sh" <<'EOF'
set -m
bash "$1" 2>"$2" &
job=$!
i=0
while ! grep -q '^press Enter' "$2" && [ "$i" -lt 600 ]; do
    sleep 0.1
    i=$((i + 1))
done
[ "$job" -gt 1 ] && kill -KILL -- "-$job"
EOF
timeout 120 script -qfec "bash '$tmp/background.sh' '$tmp/src/scripts/run.sh' '$tmp/err'" /dev/null </dev/null >"$tmp/term" 2>&1
[ "$(grep -c '^press Enter twice to end hwglance$' "$tmp/err")" -eq 1 ] ||
    fail "a background job stops before the tool starts: its standard error is \"$(cat "$tmp/err")\""
finish "scripts/run.sh says it builds exactly when it does, and drops what was typed during the build"
