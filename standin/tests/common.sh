# Sourced by the shell tests: a scratch folder $tmp that goes at exit,
# fail MESSAGE to note a failure, finish SUMMARY to end the test, and
# run_report for a program that prints a report.
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Ends the test: status 1 after any failure, else SUMMARY and status 0.
finish() {
    [ "$failures" -eq 0 ] || exit 1
    echo "$*"
    exit 0
}

# run_report OUT PROGRAM [ARG...]: runs a
# program that prints a banner and three report lines and then waits for
# Enter, keeps its standard input open until those four lines are in OUT
# (30 s at the most), then gives it two empty lines. Sets report_status to
# the program's exit status.
run_report() {
    _out=$1
    shift
    _fifo=$tmp/stdin.fifo
    rm -f "$_fifo"
    mkfifo "$_fifo" || return 1
    # The program opens OUT only once the FIFO lets it start: made (and
    # emptied of an earlier run's lines) first, the wait below can never
    # count lines that are not this run's, nor fail on a file not there yet.
    : >"$_out" && : >"$_out.err" || return 1
    "$@" <"$_fifo" >"$_out" 2>"$_out.err" &
    _pid=$!
    exec 9>"$_fifo"
    _waited=0
    while [ "$(wc -l <"$_out")" -lt 4 ] && [ "$_waited" -lt 300 ] && kill -0 "$_pid" 2>/dev/null; do
        sleep 0.1
        _waited=$((_waited + 1))
    done
    # In a subshell of its own: where the program ended without reading
    # (before its lines, or never started), the write fails with SIGPIPE,
    # which would end this shell with it rather than let the test say why.
    (printf '\n\n' >&9) 2>/dev/null
    exec 9>&-
    wait "$_pid"
    report_status=$?
    rm -f "$_fifo"
}

# The line of OUT that starts with PREFIX.
report_line() {
    grep -m 1 "^$2" "$1"
}
