#!/bin/sh
# The hardening of the package's three programs (the launcher, the tool and
# the stand-in), read from the programs as packaged and from how every
# target of the build was compiled. Each program
# is position independent (ELF type DYN), has a RELRO segment and binds every
# symbol at its start (BIND_NOW). Every compile carries the stack protector,
# _FORTIFY_SOURCE at level 2 or 3, position-independent code and, on x86,
# control-flow protection, none of them taken back by a later flag.
# Debian's hardening-check reads only dynamic symbols and so cannot judge a
# static program: readelf reads what the loader and the kernel use.
#   hardening.sh DEB COMPILE_COMMANDS_JSON COMMON_SH
# COMPILE_COMMANDS_JSON is CMake's compile database of a build of the
# product alone (no tests, no benchmarks), as the package is built.
set -u
deb=$1
commands=$2
. "$3"
export LC_ALL=C

unpacked=$tmp/root
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x"
for name in bin/hwglance libexec/hwglance/hwglance libexec/hwglance/powershell; do
    program=$unpacked/usr/$name
    [ -f "$program" ] || { fail "the package holds no $name"; continue; }
    readelf -hW "$program" >"$tmp/header" 2>&1 || { fail "readelf -h $name: $(cat "$tmp/header")"; continue; }
    readelf -lW "$program" >"$tmp/segments" 2>&1 || fail "readelf -l $name: $(cat "$tmp/segments")"
    readelf -dW "$program" >"$tmp/dynamic" 2>&1 || fail "readelf -d $name: $(cat "$tmp/dynamic")"
    grep -Eq '^ *Type: +DYN ' "$tmp/header" ||
        fail "$name is not position independent: $(grep -E '^ *Type:' "$tmp/header")"
    grep -Eq '^ *GNU_RELRO ' "$tmp/segments" || fail "$name has no GNU_RELRO segment"
    grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW( |$)' "$tmp/dynamic" ||
        fail "$name does not bind its symbols at its start (no BIND_NOW, no FLAGS_1 NOW)"
    # A static program: no loader, no library that could bring its own
    # unhardened code.
    grep -q 'Requesting program interpreter' "$tmp/segments" && fail "$name asks for a program interpreter"
    grep -q '(NEEDED)' "$tmp/dynamic" && fail "$name needs shared libraries: $(grep '(NEEDED)' "$tmp/dynamic")"
done

case $(dpkg --print-architecture) in
    amd64 | i386) x86=1 ;;
    *) x86=0 ;;
esac
[ -s "$commands" ] || fail "no compile database at $commands"
# One line per compile: the target (from the object's CMakeFiles/<target>.dir
# folder), then what is missing or taken back.
sed -n 's/^ *"command": "\(.*\)",\{0,1\}$/\1/p' "$commands" | awk -v x86="$x86" '
{
    target = ""; stack = ""; fortify = ""; pic = ""; cf = ""
    for (i = 1; i <= NF; i++) {
        f = $i
        if (f == "-o" && i < NF && match($(i + 1), /CMakeFiles\/[^\/]+\.dir\//))
            target = substr($(i + 1), RSTART + 11, RLENGTH - 16)
        else if (f ~ /^-f(no-)?stack-protector/) stack = f
        else if (f ~ /^-U_FORTIFY_SOURCE$/ || f ~ /^-D_FORTIFY_SOURCE(=|$)/) fortify = f
        else if (f ~ /^-f(no-)?(pie|PIE|pic|PIC)$/) pic = f
        else if (f ~ /^-f(no-)?cf-protection/) cf = f
    }
    missing = ""
    if (stack != "-fstack-protector-strong" && stack != "-fstack-protector-all") missing = missing " stack protector (" stack ")"
    if (fortify != "-D_FORTIFY_SOURCE=2" && fortify != "-D_FORTIFY_SOURCE=3") missing = missing " _FORTIFY_SOURCE (" fortify ")"
    if (pic !~ /^-f(pie|PIE|pic|PIC)$/) missing = missing " position independence (" pic ")"
    if (x86 && cf != "-fcf-protection" && cf != "-fcf-protection=full") missing = missing " control-flow protection (" cf ")"
    print (target == "" ? "?" : target) "\t" missing
}' >"$tmp/compiles"
[ -s "$tmp/compiles" ] || fail "the compile database at $commands holds no compile"
awk -F '\t' '$2 != "" { print "FAIL: a compile of " $1 " lacks" $2 }' "$tmp/compiles" | sort -u >"$tmp/lacking"
if [ -s "$tmp/lacking" ]; then
    cat "$tmp/lacking"
    fail "compiles without the hardening"
fi
# Every product target is among them.
cut -f 1 "$tmp/compiles" | sort -u >"$tmp/targets"
for target in hwglance text powershell console hardware standin_core standin_powershell launcher; do
    grep -qx "$target" "$tmp/targets" || fail "no compile of $target in $commands"
done

finish "the three programs are position independent with RELRO and BIND_NOW; $(wc -l <"$tmp/compiles") compiles of" \
    "$(tr '\n' ' ' <"$tmp/targets")hardened"
