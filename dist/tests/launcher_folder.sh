#!/bin/sh
# The installed launcher finds its own folder from the file the kernel
# started, whatever the working directory holds and whatever programs PATH
# lacks: run from a folder with a decoy ../libexec/hwglance, under a PATH
# without dirname or readlink, through a chain of relative links and a
# linked folder, by a relative name that starts with "-", with a decoy
# readlink of the working directory's on PATH and a decoy powershell first
# on PATH, and without /proc, it starts the installed tool with the
# installed stand-in; the decoys never run. It starts no other process: under
# a process limit of one process for its user it prints what the tool
# prints started directly, and under one of five every figure.
#   launcher_folder.sh CMAKE BUILD_DIR CONFIG COMMON_SH
set -u
. "$4"
cmake=$1
build=$2
config=$3

"$cmake" --install "$build" --prefix "$tmp/prefix" --config "$config" >"$tmp/install.log" 2>&1 || {
    cat "$tmp/install.log"
    echo "FAIL: cmake --install --prefix $tmp/prefix"
    exit 1
}
launcher=$tmp/prefix/bin/hwglance
system_readlink=$(command -v readlink) || { echo "FAIL: no readlink on this machine"; exit 1; }

# The working directory of every run: beside it a decoy of the tool and its
# stand-in, which is what ../libexec/hwglance/ names from there, and a
# decoy readlink. Each decoy leaves a mark when it runs.
work=$tmp/other/bin
mkdir -p "$work" "$tmp/other/libexec/hwglance"
mkdir "$tmp/decoy"
for decoy in "$tmp/other/libexec/hwglance/hwglance" "$tmp/other/libexec/hwglance/powershell" "$work/readlink" \
    "$tmp/decoy/powershell"; do
    printf '#!/bin/sh\necho ran >"%s.ran"\necho decoy\n' "$decoy" >"$decoy"
    chmod +x "$decoy"
done

# A folder that holds no program at all, and one with only readlink.
mkdir "$tmp/none" "$tmp/only-readlink"
ln -s "$system_readlink" "$tmp/only-readlink/readlink"

# Links: hwglance in a folder of its own, relative, to a link reached
# through a linked folder, whose relative target climbs out of the folder
# the second link really is in (a "..": from the linked folder's own place,
# not from the link's name).
mkdir -p "$tmp/links" "$tmp/deep/a/b"
ln -s ../../../prefix/bin/hwglance "$tmp/deep/a/b/hw"
ln -s deep/a/b "$tmp/alias"
ln -s ../alias/hw "$tmp/links/hwglance"
# A folder of the working directory whose name starts with "-".
ln -s ../../prefix "$work/-d"

# Runs COMMAND... in the working directory.
in_work() {
    cd "$work" && exec "$@"
}

no_decoy_ran() {
    for _mark in "$tmp/other/libexec/hwglance/hwglance.ran" "$tmp/other/libexec/hwglance/powershell.ran" \
        "$work/readlink.ran" "$tmp/decoy/powershell.ran"; do
        [ -e "$_mark" ] && fail "$1: the decoy ${_mark%.ran} ran"
        rm -f "$_mark"
    done
}

# ran WHY COMMAND...: the installed tool printed its report.
ran() {
    _why=$1
    shift
    run_report "$tmp/out" in_work "$@"
    [ "$report_status" -eq 0 ] || fail "$_why: status $report_status: $(cat "$tmp/out.err")"
    head -n 1 "$tmp/out" | grep -q 'made in' || fail "$_why: no banner first: $(head -c 200 "$tmp/out")"
    for label in CPU Memory Disk; do
        report_line "$tmp/out" "$label:" >/dev/null || fail "$_why: no $label: line"
    done
    report_line "$tmp/out" "CPU:" | grep -q ' \* .*核 .*线程$' || fail "$_why: CPU line without figures"
    no_decoy_ran "$_why"
}

# refused WHY WORDS -- COMMAND...: the launcher fails without starting a
# tool, with one line of its own on standard error holding each of WORDS.
refused() {
    _why=$1
    shift
    _words=
    while [ "$1" != -- ]; do
        _words="$_words$1
"
        shift
    done
    shift
    (in_work timeout 30 "$@") </dev/null >"$tmp/refused.out" 2>"$tmp/refused.err"
    _status=$?
    [ "$_status" -ne 0 ] && [ "$_status" -ne 124 ] || fail "$_why: status $_status"
    [ -s "$tmp/refused.out" ] && fail "$_why: a tool ran: $(head -c 200 "$tmp/refused.out")"
    [ "$(wc -l <"$tmp/refused.err")" -eq 1 ] && grep -q '^hwglance: ' "$tmp/refused.err" ||
        fail "$_why: not one message of the launcher's own: $(cat "$tmp/refused.err")"
    printf '%s' "$_words" | while IFS= read -r _word; do
        grep -qF -- "$_word" "$tmp/refused.err" || echo "$_word"
    done >"$tmp/refused.missing"
    [ -s "$tmp/refused.missing" ] &&
        fail "$_why: the message names no $(paste -sd , "$tmp/refused.missing"): $(cat "$tmp/refused.err")"
    no_decoy_ran "$_why"
}

# Found on a PATH of bin/ alone, which holds no dirname and no readlink.
ran "found on PATH, no dirname or readlink" env PATH="$tmp/prefix/bin" hwglance
# $0 relative: from the working directory, as the kernel found it.
ran "a relative \$0" env PATH="$tmp/none" ../../prefix/bin/hwglance
ran "by its absolute name, an empty PATH" env PATH= "$launcher"
# Links, with readlink but no dirname on PATH.
ran "through relative links" env PATH="$tmp/links:$tmp/only-readlink" hwglance
# The launcher follows links itself: no readlink on PATH is needed, and one
# in the working directory, reached through a relative PATH entry, never
# runs.
ran "through links, no readlink on PATH" env PATH="$tmp/none" "$tmp/links/hwglance"
ran "a relative PATH entry first" env PATH=".:/usr/bin:/bin" "$tmp/links/hwglance"
# Not an option, whatever the name starts with.
ran "a relative name that starts with -" env -- -d/bin/hwglance
# The installed stand-in comes first on PATH, before any other powershell.
ran "a powershell first on PATH" env PATH="$tmp/decoy:$tmp/prefix/bin" hwglance

# Without /proc the launcher has the name the kernel was given, here found
# through a relative PATH entry (its own name alone is "hwglance") and
# through links: it follows them from the working directory, as the kernel
# did; or the bare name "hwglance", which an empty PATH entry hands the
# kernel to find in the working directory. The stand-in keeps its
# /proc/cpuinfo.
# without_proc WHY FOLDER PATH: runs hwglance from FOLDER under PATH.
without_proc() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    ran "$1" unshare --mount --propagation private sh -c '
        mount --bind /proc/cpuinfo "$1" && mount -t tmpfs none /proc && : >/proc/cpuinfo &&
            mount --bind "$1" /proc/cpuinfo && [ ! -e /proc/self/exe ] && cd "$2" && exec env PATH="$3" hwglance' \
        sh "$tmp/cpuinfo" "$2" "$3"
}
if grep -q '^HWGLANCE_SANITIZE:[A-Z]*=.' "$build/CMakeCache.txt"; then
    # The sanitizers' runtime reads /proc itself, and fails without it.
    echo "skipped: the launcher without /proc, in a sanitizer build"
elif [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    : >"$tmp/cpuinfo"
    without_proc "without /proc" . ../../links
    without_proc "without /proc, a bare name" "$tmp/links" :
else
    echo "skipped: the launcher without /proc, which needs root and a mount namespace of its own"
fi

# Under a process limit of one process for the user: the tool's workers
# cannot start, and it prints its banner and its labels alone; through the
# launcher it prints just the same. Under one of five, room for the tool's
# four threads and one query at a time, it prints every figure, directly and
# through the launcher. Root is bound by no process limit: it runs them as a
# user id of the test's own, which no process has.
for tool in prlimit setpriv; do
    command -v "$tool" >/dev/null || fail "no $tool on this machine (util-linux)"
done
chmod 755 "$tmp" && chmod -R a+rX "$tmp/prefix"
# under_limit PROCESSES OUT PROGRAM...
under_limit() {
    _limit=$1
    _out=$2
    shift 2
    if [ "$(id -u)" -eq 0 ]; then
        _user=$((3000000000 + $$))
        set -- setpriv --reuid="$_user" --regid="$_user" --clear-groups "$@"
    fi
    run_report "$_out" prlimit --nproc="$_limit" "$@"
    [ "$report_status" -eq 0 ] || fail "$_out: status $report_status: $(cat "$_out.err")"
    [ -s "$_out.err" ] && fail "$_out: standard error: $(cat "$_out.err")"
}
libexec=$tmp/prefix/libexec/hwglance
# A program that starts no thread runs under that limit, unless an emulator
# (qemu-user) runs it, which starts a thread of its own in every process
# and dies of the limit before the program's first instruction.
probe_user=
[ "$(id -u)" -eq 0 ] && probe_user="setpriv --reuid=$((3000000000 + $$)) --regid=$((3000000000 + $$)) --clear-groups"
# shellcheck disable=SC2086 # the probe's user is words by design
prlimit --nproc=1 $probe_user "$libexec/powershell" -command "Get-PhysicalDisk" >/dev/null 2>"$tmp/probe.err" </dev/null
probe_status=$?
if [ "$probe_status" -gt 128 ]; then
    echo "skipped: the tool under a limit of one process, as the program that runs it ($(head -n 1 "$tmp/probe.err")) dies of that limit itself"
else
    under_limit 1 "$tmp/one-process.tool" env PATH="$libexec" "$libexec/hwglance"
    under_limit 1 "$tmp/one-process.launcher" "$launcher"
    head -n 1 "$tmp/one-process.tool" | grep -q 'made in' || fail "the tool under one process printed no banner first"
    for label in CPU Memory Disk; do
        report_line "$tmp/one-process.tool" "$label:" >/dev/null || fail "the tool under one process printed no $label: line"
    done
    sort "$tmp/one-process.tool" >"$tmp/one-process.tool.sorted"
    sort "$tmp/one-process.launcher" >"$tmp/one-process.launcher.sorted"
    diff -u "$tmp/one-process.tool.sorted" "$tmp/one-process.launcher.sorted" >"$tmp/one-process.diff" ||
        fail "under one process the launcher printed other lines than the tool: $(cat "$tmp/one-process.diff")"
    if [ "$(id -u)" -ne 0 ]; then
        # The limit counts every process of the user, whose others (this
        # test's own runner, a build beside it) leave the tool no room
        # under five.
        echo "skipped: the tool under a limit of five processes, which needs a user of the test's own that runs nothing else (root)"
    elif grep -q '^HWGLANCE_SANITIZE:[A-Z]*=thread$' "$build/CMakeCache.txt"; then
        echo "skipped: the tool under a limit of five processes, as ThreadSanitizer's runtime runs a thread of its own in each stand-in"
    else
        run_report "$tmp/unlimited" "$launcher"
        sort "$tmp/unlimited" >"$tmp/unlimited.sorted"
        # A sanitized stand-in's leak check at its end needs a task of its
        # own, for which the limit leaves no room.
        no_leak_check="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
        for _run in 1 2 3; do
            under_limit 5 "$tmp/five.tool" env PATH="$libexec" "$no_leak_check" "$libexec/hwglance"
            under_limit 5 "$tmp/five.launcher" env "$no_leak_check" "$launcher"
            for _out in "$tmp/five.tool" "$tmp/five.launcher"; do
                sort "$_out" | diff -u "$tmp/unlimited.sorted" - >"$_out.diff" ||
                    fail "under five processes, run $_run, $(basename "$_out") printed other lines than without a limit: $(cat "$_out.diff")"
            done
        done
    fi
fi

finish "the launcher finds its own folder from the file the kernel started, never the working directory's," \
    "and starts no process but the tool"
