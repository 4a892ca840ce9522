#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test suite, as
# stages: first "linux", the Linux build under CTest (the test presets),
# then each further stage (scripts/stage-*.sh) in the order of their names.
# Every stage runs, also after one has failed; the status is 1 when any
# failed. The Linux build builds the benchmarks too, so that they keep
# building; bench/run.sh runs them.
#
# What it prints, on standard output: a line when a stage starts and one
# when it ends (passed, failed or skipped with its reason, and its time),
# CTest's closing lines for each CTest run of the stage (how many tests
# passed and failed out of how many, the total test time, the tests that
# failed or did not run), and, after a failure, the failing part of the log
# with the file and lines it came from. The last line sums up the stages as
#   <n> passed, <n> failed, <n> skipped
# A stage's standard output and error go to build-logs/<stage>.log, which
# the next run replaces; VERBOSE=1 shows them here as they come too (and
# makes CMake's builds name every command they run).
#
# A stage, for whoever adds one: scripts/stage-NN-name.sh, run by bash from
# the caller's working directory, with an empty standard input. It passes
# with status 0 and fails with any other. One that does not apply here
# (another architecture, a tool missing by design) says so in its last line
# and exits 0: that line reads "skipped: <reason>", or "skipped on <what>:
# <reason>", and may start with "<stage>: " or "-- ". Such a line anywhere
# else names a part of the stage that was skipped, and shows under its
# result. A stage runs HWGLANCE_JOBS builds or tests at a time (exported
# here: 8, or the count of cores where that is fewer; set it to choose),
# and keeps its files inside its build folder or a temporary folder it
# removes; TMPDIR is a folder of this run's, removed at its end.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="$(nproc)"
jobs="${HWGLANCE_JOBS:-$(( cores < 8 ? cores : 8 ))}"
if [[ ! "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: HWGLANCE_JOBS is a count of jobs, not $jobs" >&2
  exit 2
fi
export HWGLANCE_JOBS="$jobs"
verbose=0
[[ -n "${VERBOSE:-}" && "${VERBOSE}" != 0 ]] && verbose=1

"$root/scripts/deps.sh" test || exit 1

logs="$root/build-logs"
mkdir -p "$logs" || exit 1
rm -f "$logs"/*.log
scratch="$(mktemp -d)" || exit 1
trap 'rm -rf "$scratch"' EXIT
# Tools that keep their files in the temporary folder (lintian, Wine's
# server, a test that fails before it cleans up) keep them in this one. It
# is open to all as /tmp is: tests that run a program as another user make
# their folders in it too.
chmod 1777 "$scratch" || exit 1
export TMPDIR="$scratch"

linux() {
  cmake -S "$root" --preset test &&
    cmake --build "$root/build-test" -j "$jobs" &&
    (cd "$root" && ctest --preset test -j "$jobs")
}
names=(linux)
commands=(linux)
shopt -s nullglob
for stage in "$root"/scripts/stage-*.sh; do
  names+=("$(basename "$stage" .sh)")
  commands+=("bash $(printf '%q' "$stage")")
done
count=${#names[@]}

# took SECONDS: a duration for people.
took() {
  if (( $1 < 60 )); then echo "$1 s"; else printf '%d min %02d s\n' $(($1 / 60)) $(($1 % 60)); fi
}

# A line that says a stage, or a part of one, was skipped.
skip_line='^(-- )?([^:]*: )?(skipped([ :].*))$'

# CTest's closing lines, as CTest wrote them: the count of tests, the
# total time, and the lists of tests that failed or did not run.
ctest_lines() {
  awk '
    /^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/ { print; list = 0; next }
    /^Total Test time \(real\) = / { print; list = 0; next }
    /^The following tests (FAILED|did not run):$/ { print; list = 1; next }
    list && /^\t/ { print; next }
    { list = 0 }
  ' "$1"
}

# shown LOG FIRST LAST: lines FIRST to LAST of LOG, headed by where they
# come from.
shown() {
  echo "--- ${1#"$root/"}, lines $2-$3:"
  sed -n "$2,$3p" "$1"
}

# The failing part of LOG: the output of each test that failed (CTest
# prints it after the test's result line), else the first error of a
# build; then the end of the log, where the stage says why it failed, from
# after CTest's closing lines (shown already) where they are near its end.
failing_part() {
  local log="$1" total first last from=1
  total="$(wc -l <"$log")"
  [[ "$total" -gt 0 ]] || { echo "--- ${log#"$root/"} is empty"; return; }
  local blocks
  blocks="$(awk '
    function close_block() { if (start) print start, (seen > start ? seen : start); start = 0 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      close_block()
      if ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /Skipped/ && n < 5) { start = NR; n++ }
      next
    }
    /^ *Start +[0-9]+: / || /^[0-9]+% tests passed, / { close_block() }
    /[^[:space:]]/ { seen = NR }
    END { close_block() }
  ' "$log")"
  if [[ -n "$blocks" ]]; then
    while read -r first last; do
      (( last - first < 60 )) || last=$((first + 59))
      shown "$log" "$first" "$last"
    done <<<"$blocks"
  else
    first="$(grep -n -m 1 -E ': (fatal )?error: |^CMake Error|^make(\[[0-9]+\])?: \*\*\*|undefined reference to |^FAILED: ' "$log" | cut -d: -f1)"
    if [[ -n "$first" ]] && (( first < total - 20 )); then
      last=$((first + 30))
      (( first > 5 )) && first=$((first - 5)) || first=1
      shown "$log" "$first" "$last"
      from=$((last + 1))
    fi
  fi
  # CTest's last closing lines end at its list of tests, or at its line
  # "Errors while running CTest".
  last="$(awk '
    /^[0-9]+% tests passed, / { end = NR; list = 1; next }
    list && (/^\t/ || /^$/ || /^Total Test time/ || /^The following tests/ || /^Errors while running CTest$/) { end = NR; next }
    { list = 0 }
    END { print end + 0 }
  ' "$log")"
  (( last > 0 && total - last <= 40 )) && from=$((last + 1))
  first=$((total > 20 ? total - 19 : 1))
  (( first >= from )) || first=$from
  (( first > total )) || shown "$log" "$first" "$total"
}

echo "test.sh: $count stages, $jobs jobs at a time; each stage's log goes to ${logs#"$root/"}/ (VERBOSE=1 shows them here too)"
passed=0
failed=()
skipped=0
began=$SECONDS
# Ctrl+C ends the stage that runs (it reaches its whole process group) and
# then the run: a stage that catches it and exits would not end it alone.
interrupted=0
trap 'interrupted=1' INT TERM HUP
for ((i = 0; i < count; i++)); do
  name="${names[i]}"
  log="$logs/$name.log"
  echo "[$((i + 1))/$count] $name …"
  start=$SECONDS
  if [[ $verbose == 1 ]]; then
    eval "${commands[i]}" </dev/null 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
  else
    eval "${commands[i]}" </dev/null >"$log" 2>&1
    status=$?
  fi
  time="$(took $((SECONDS - start)))"
  if [[ $interrupted == 1 ]]; then
    echo "[$((i + 1))/$count] $name: interrupted ($time); its log: ${log#"$root/"}"
    echo "test.sh: interrupted"
    exit 130
  fi
  last="$(grep -v '^[[:space:]]*$' "$log" | tail -n 1)"
  if [[ $status -eq 0 && "$last" =~ $skip_line ]]; then
    skipped=$((skipped + 1))
    echo "[$((i + 1))/$count] $name: ${BASH_REMATCH[3]} ($time)"
    continue
  fi
  if [[ $status -eq 0 ]]; then
    passed=$((passed + 1))
    echo "[$((i + 1))/$count] $name: passed ($time)"
  else
    failed+=("$name")
    echo "[$((i + 1))/$count] $name: FAILED with status $status ($time); its log: ${log#"$root/"}"
  fi
  ctest_lines "$log"
  grep -E "$skip_line" "$log" | sed -E "s/$skip_line/    part \\3/"
  [[ $status -eq 0 ]] || failing_part "$log"
done

if [[ ${#failed[@]} -eq 0 ]]; then
  echo "test.sh: every stage passed or skipped, in $(took $((SECONDS - began)))"
else
  echo "test.sh: ${#failed[@]} of $count stages failed (${failed[*]}), in $(took $((SECONDS - began))); the logs: ${logs#"$root/"}/"
fi
# What the stages left in this run's temporary folder, which goes now.
left="$(find "$scratch" -mindepth 1 -maxdepth 1 -printf '%f\n' | head -n 5 | tr '\n' ' ')"
[[ -z "$left" ]] || echo "test.sh: note: the stages left files in the temporary folder (removed now): $left"
echo "$passed passed, ${#failed[@]} failed, $skipped skipped"
[[ ${#failed[@]} -eq 0 ]]
