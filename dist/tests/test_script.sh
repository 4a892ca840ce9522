#!/bin/sh
# scripts/test.sh reports like a test runner: in a small tree of its own
# (a CMake project of two tests, deps.sh that installs nothing, and stages
# that pass, skip and fail), a start and an end line for each stage,
# CTest's closing lines, the failing part of a log with the file it came
# from, every stage run after a failure, the logs in build-logs/, all of
# them shown with VERBOSE=1, and a last line that counts the stages.
#   test_script.sh SOURCE_DIR COMMON_SH
set -u
. "$2"
src=$1
tree=$tmp/tree
mkdir -p "$tree/scripts" "$tmp/tmpdir"
# TMPDIR as /tmp is, open to all.
chmod 755 "$tmp" && chmod 1777 "$tmp/tmpdir"
cp "$src/scripts/test.sh" "$tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/deps.sh"
chmod +x "$tree/scripts/deps.sh"
cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(fake NONE)
enable_testing()
add_test(NAME fine COMMAND sh -c "exit 0")
add_test(NAME fragile COMMAND sh ${CMAKE_SOURCE_DIR}/fragile.sh)
EOF
cat >"$tree/fragile.sh" <<'EOF'
[ -z "${FAKE_FAIL:-}" ] && exit 0
echo "a clue from the fragile test"
exit 1
EOF
cat >"$tree/CMakePresets.json" <<'EOF'
{
  "version": 3,
  "configurePresets": [{"name": "test", "binaryDir": "${sourceDir}/build-test", "generator": "Unix Makefiles"}],
  "testPresets": [{"name": "test", "configurePreset": "test", "output": {"outputOnFailure": true}}]
}
EOF
# A stage that passes, with a part skipped; it notes its jobs and its input.
cat >"$tree/scripts/stage-10-pass.sh" <<'EOF'
i=0
while [ $i -lt 50 ]; do echo "noise of the passing stage $i"; i=$((i + 1)); done
echo "-- skipped: the part that needs a real machine"
echo "jobs $HWGLANCE_JOBS"
if read -r line; then echo "it read $line"; exit 1; fi
echo "a file of its own" >"$TMPDIR/left-behind"
# A test that runs a program as another user makes its folder in TMPDIR.
if [ "$(id -u)" -eq 0 ]; then
    d=$(setpriv --reuid=65534 --regid=65534 --clear-groups mktemp -d) || { echo "another user has no TMPDIR"; exit 1; }
    rmdir "$d"
fi
echo "== passed"
EOF
cat >"$tree/scripts/stage-20-skip.sh" <<'EOF'
echo "stage-20-skip: skipped on arm64: the emulator runs on amd64 alone"
EOF
cat >"$tree/scripts/stage-30-fail.sh" <<'EOF'
[ -z "${FAKE_FAIL:-}" ] && exit 0
i=0
while [ $i -lt 50 ]; do echo "noise of the failing stage $i"; i=$((i + 1)); done
echo "stage-30-fail: the reason it failed" >&2
exit 3
EOF
# A build that fails: its first error, and the end of its log.
cat >"$tree/scripts/stage-40-build.sh" <<'EOF2'
[ -z "${FAKE_FAIL:-}" ] && exit 0
i=0
while [ $i -lt 30 ]; do echo "compiling part $i"; i=$((i + 1)); done
echo "part.cpp:3:5: error: the first error"
while [ $i -lt 80 ]; do echo "compiling part $i"; i=$((i + 1)); done
echo "make: *** [all] Error 2"
exit 2
EOF2

# report WHAT [ENV...]: test.sh in the tree, with its input at its end.
report() {
    _what=$1
    shift
    env "$@" TMPDIR="$tmp/tmpdir" HWGLANCE_JOBS=3 bash "$tree/scripts/test.sh" </dev/null >"$tmp/out" 2>"$tmp/err"
    status=$?
    # Times vary: each reads as "N s".
    sed -i 's/([0-9]* s)/(N s)/' "$tmp/out"
    [ -s "$tmp/err" ] && fail "$_what: standard error holds $(cat "$tmp/err")"
    [ -z "$(ls -A "$tmp/tmpdir")" ] || fail "$_what: left in TMPDIR: $(ls -A "$tmp/tmpdir")"
}
# has WHAT LINE...: each LINE is a whole line of the output.
has() {
    _what=$1
    shift
    for _line in "$@"; do
        grep -qxF -- "$_line" "$tmp/out" || fail "$_what: no line \"$_line\" in: $(cat "$tmp/out")"
    done
}

report "failures" FAKE_FAIL=1
[ "$status" -eq 1 ] || fail "failures: status $status"
has "failures" "[1/5] linux …" "[2/5] stage-10-pass …" "[3/5] stage-20-skip …" "[4/5] stage-30-fail …" \
    "[2/5] stage-10-pass: passed (N s)" "    part skipped: the part that needs a real machine" \
    "[3/5] stage-20-skip: skipped on arm64: the emulator runs on amd64 alone (N s)" \
    "[4/5] stage-30-fail: FAILED with status 3 (N s); its log: build-logs/stage-30-fail.log" \
    "50% tests passed, 1 tests failed out of 2" "The following tests FAILED:" "a clue from the fragile test" \
    "stage-30-fail: the reason it failed" "noise of the failing stage 49"
grep -q '^\[1/5\] linux: FAILED with status [0-9]* (N s); its log: build-logs/linux.log$' "$tmp/out" ||
    fail "failures: the linux stage's end: $(grep '^\[1/5\]' "$tmp/out")"
grep -q '^Total Test time (real) = ' "$tmp/out" || fail "failures: no total test time"
grep -q '^--- build-logs/linux\.log, lines [0-9]*-[0-9]*:$' "$tmp/out" || fail "failures: no part of linux.log named"
grep -q '^--- build-logs/stage-30-fail\.log, lines 32-51:$' "$tmp/out" || fail "failures: no end of stage-30-fail.log named"
grep -q '^--- build-logs/stage-40-build\.log, lines 26-61:$' "$tmp/out" && grep -qx 'part.cpp:3:5: error: the first error' "$tmp/out" ||
    fail "failures: no first error of the build"
grep -q '^--- build-logs/stage-40-build\.log, lines 63-82:$' "$tmp/out" && grep -qx 'make: \*\*\* \[all\] Error 2' "$tmp/out" ||
    fail "failures: no end of the build's log"
grep -q 'noise of the passing stage' "$tmp/out" && fail "failures: a passing stage's log is shown"
grep -q 'noise of the failing stage 10$' "$tmp/out" && fail "failures: more of the failing log than its end is shown"
grep -qx 'jobs 3' "$tree/build-logs/stage-10-pass.log" || fail "failures: the stage got no HWGLANCE_JOBS, or read input"
grep -q '^test.sh: note: the stages left files in the temporary folder (removed now): left-behind $' "$tmp/out" ||
    fail "failures: no note of the file left behind"
[ "$(tail -n 1 "$tmp/out")" = "1 passed, 3 failed, 1 skipped" ] || fail "failures: the last line is $(tail -n 1 "$tmp/out")"
for stage in linux stage-10-pass stage-20-skip stage-30-fail stage-40-build; do
    [ -s "$tree/build-logs/$stage.log" ] || fail "failures: no log $stage.log"
done

report "all pass"
[ "$status" -eq 0 ] || fail "all pass: status $status: $(cat "$tmp/out")"
has "all pass" "[1/5] linux: passed (N s)" "100% tests passed, 0 tests failed out of 2" "4 passed, 0 failed, 1 skipped"
[ "$(grep -c '^\[[0-9]/5\] ' "$tmp/out")" -eq 10 ] || fail "all pass: not two lines a stage: $(cat "$tmp/out")"
grep -q '^--- ' "$tmp/out" && fail "all pass: a log is shown"

report "verbose" VERBOSE=1
[ "$status" -eq 0 ] || fail "verbose: status $status"
has "verbose" "noise of the passing stage 10" "stage-20-skip: skipped on arm64: the emulator runs on amd64 alone" \
    "4 passed, 0 failed, 1 skipped"

# Without HWGLANCE_JOBS: 8 builds and tests at a time, or as many as the
# machine has cores where that is fewer, for every stage and for the Linux
# build's own make and CTest. A machine of N cores is a `nproc` that says
# so; under `taskset`, a real machine of a single core, which a count of the
# machine's processors would not show.
mkdir "$tmp/bin"
for tool in cmake ctest; do
    real=$(command -v "$tool") || fail "no $tool on PATH"
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexec "%s" "$@"\n' "$tool" "$tmp/calls" "$real" >"$tmp/bin/$tool"
    chmod +x "$tmp/bin/$tool"
done
# default_jobs CORES EXPECTED [PREFIX...]: test.sh on a machine of CORES
# cores ("real" for this one's own count) runs EXPECTED jobs at a time.
default_jobs() {
    _cores=$1
    _expected=$2
    shift 2
    _on="nproc $_cores"
    [ "$_cores" = real ] && _on="$*"
    rm -f "$tmp/bin/nproc"
    if [ "$_cores" != real ]; then
        printf '#!/bin/sh\necho %s\n' "$_cores" >"$tmp/bin/nproc"
        chmod +x "$tmp/bin/nproc"
    fi
    : >"$tmp/calls"
    env -u HWGLANCE_JOBS PATH="$tmp/bin:$PATH" TMPDIR="$tmp/tmpdir" "$@" bash "$tree/scripts/test.sh" </dev/null \
        >"$tmp/jobs.out" 2>&1 || fail "$_on: status $?: $(cat "$tmp/jobs.out")"
    grep -qx "jobs $_expected" "$tree/build-logs/stage-10-pass.log" ||
        fail "$_on: the stage got \"$(grep '^jobs' "$tree/build-logs/stage-10-pass.log")\", not jobs $_expected"
    grep -q "^cmake --build .* -j $_expected\$" "$tmp/calls" && grep -q "^ctest --preset test -j $_expected\$" "$tmp/calls" ||
        fail "$_on: the Linux build and its tests ran other than $_expected jobs at a time: $(cat "$tmp/calls")"
}
default_jobs 1 1
default_jobs 2 2
default_jobs 7 7
default_jobs 8 8
default_jobs 9 8
default_jobs 64 8
if command -v taskset >/dev/null && taskset -c 0 true 2>/dev/null; then
    default_jobs real 1 taskset -c 0
else
    echo "skipped: test.sh on a single core of this machine, as taskset cannot run a program there"
fi

finish "test.sh reports one line a stage as it starts and ends, the failing part of a log, and a count of the stages," \
    "and runs 8 jobs at a time, or as many as the machine has cores where that is fewer"
