#!/bin/sh
# `cmake --install` into a scratch prefix: the stand-in lands outside bin/,
# the manual page and the copyright file beside it, and bin/hwglance, a
# launcher, runs the installed tool with it, also when reached through a
# link and after the whole tree has moved; dist/linux/uninstall.sh takes it
# all away again. Where it cannot run the tool
# beside its stand-in, the launcher says why in one line and fails.
#   install.sh CMAKE BUILD_DIR CONFIG COMMON_SH UNINSTALL_SH
set -u
. "$4"
cmake=$1
build=$2
config=$3
uninstall=$5

install_into() {
    "$cmake" --install "$build" --prefix "$1" --config "$config" >"$tmp/install.log" 2>&1 || {
        cat "$tmp/install.log"
        echo "FAIL: cmake --install --prefix $1"
        exit 1
    }
}

install_into "$tmp/prefix"
[ -x "$tmp/prefix/bin/hwglance" ] || fail "no bin/hwglance"
[ -e "$tmp/prefix/bin/powershell" ] && fail "a program named powershell in bin/"
[ -n "$(find "$tmp/prefix" -name powershell -type f -perm -u+x)" ] || fail "no stand-in installed"
gzip -dc "$tmp/prefix/share/man/man1/hwglance.1.gz" | grep -q '^\.TH HWGLANCE 1 ' ||
    fail "no manual page in share/man/man1"
grep -q '^License: Expat' "$tmp/prefix/share/doc/hwglance/copyright" || fail "no copyright file"
# Under the umask of 002 that Debian gives a user with a group of their
# own, the folders made are still 0755.
(umask 002 && install_into "$tmp/grouped")
grouped=$(find "$tmp/grouped" -type d -perm /022 | sort | tr '\n' ' ')
[ -z "$grouped" ] || fail "folders writable by others than their owner after an install under umask 002: $grouped"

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

# refused WHY LAUNCHER WORDS...: the launcher fails without starting the
# tool, with one line of its own on standard error holding each of WORDS.
refused() {
    _why=$1
    _launcher=$2
    shift 2
    PATH=/usr/bin:/bin timeout 30 "$_launcher" </dev/null >"$tmp/refused.out" 2>"$tmp/refused.err"
    _status=$?
    [ "$_status" -ne 0 ] && [ "$_status" -ne 124 ] || fail "$_why: status $_status"
    [ -s "$tmp/refused.out" ] && fail "$_why: the tool ran: $(head -c 200 "$tmp/refused.out")"
    [ "$(wc -l <"$tmp/refused.err")" -eq 1 ] && grep -q '^hwglance: ' "$tmp/refused.err" ||
        fail "$_why: not one message of the launcher's own: $(cat "$tmp/refused.err")"
    for _word in "$@"; do
        grep -qF -- "$_word" "$tmp/refused.err" || fail "$_why: the message names no $_word: $(cat "$tmp/refused.err")"
    done
}

libexec=$tmp/moved/libexec/hwglance
mv "$libexec" "$tmp/kept"
refused "no libexec folder" "$tmp/moved/bin/hwglance" "libexec/hwglance" "missing"
mkdir "$libexec"
cp -p "$tmp/kept/hwglance" "$libexec/"
refused "no stand-in" "$tmp/moved/bin/hwglance" "$libexec" "program powershell"
rm "$libexec/hwglance"
cp -p "$tmp/kept/powershell" "$libexec/"
refused "no tool" "$tmp/moved/bin/hwglance" "$libexec" "program hwglance"

# The uninstall takes every file and every folder the install made away,
# and leaves what was there before.
mkdir -p "$tmp/shared/share/doc/other"
: >"$tmp/shared/share/doc/other/keep"
install_into "$tmp/shared"
sh "$uninstall" "$build/install_manifest.txt" || fail "uninstall.sh failed"
left=$(cd "$tmp/shared" && find . ! -path ./share/doc/other/keep | sort | tr '\n' ' ')
[ "$left" = ". ./share ./share/doc ./share/doc/other " ] || fail "the uninstall left $left"

# PATH splits at a colon, so a libexec folder with one cannot go on it.
install_into "$tmp/with:colon"
refused "a colon in the prefix" "$tmp/with:colon/bin/hwglance" "$(cd "$tmp" && pwd -P)/with:colon/libexec/hwglance"

finish "the installed launcher runs hwglance with its stand-in, and says why where it cannot"
