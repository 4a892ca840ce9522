#!/bin/sh
# The hardening of the package's three programs (the launcher, the tool and
# the stand-in), read from the programs as packaged and from how every
# target of the product was compiled. Each program is position independent
# (ELF type DYN), has a RELRO segment, binds every symbol at its start
# (BIND_NOW) and loads the C library (NEEDED libc.so.6) through the dynamic
# loader, as Debian's policy wants it linked. Every compile of the product
# carries the stack protector, _FORTIFY_SOURCE at level 2 or 3,
# position-independent code, stack clash protection and, on x86,
# control-flow protection, none of them taken back by a later flag.
#   hardening.sh DEB COMPILE_COMMANDS_JSON COMMON_SH
# COMPILE_COMMANDS_JSON is CMake's compile database of the package's build;
# the compiles of its tests are not the product's, and are left out.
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
    grep -q 'Requesting program interpreter' "$tmp/segments" || fail "$name has no program interpreter: linked statically"
    grep -Eq '\(NEEDED\) +Shared library: \[libc\.so\.[0-9.]+\]' "$tmp/dynamic" ||
        fail "$name does not load the C library: $(grep '(NEEDED)' "$tmp/dynamic")"
done

# Control-flow protection is x86's; GCC has stack clash probes for these
# architectures.
architecture=$(dpkg-deb -f "$deb" Architecture)
case $architecture in
    amd64 | i386) x86=1 ;;
    *) x86=0 ;;
esac
case $architecture in
    amd64 | i386 | arm64 | ppc64el | s390x) probes=1 ;;
    *) probes=0 ;;
esac
[ -s "$commands" ] || fail "no compile database at $commands"
# One line per compile: the target (from the object's CMakeFiles/<target>.dir
# folder), then what is missing or taken back.
sed -n 's/^ *"command": "\(.*\)",\{0,1\}$/\1/p' "$commands" | awk -v x86="$x86" -v probes="$probes" '
{
    target = ""; stack = ""; fortify = ""; pic = ""; cf = ""; clash = ""
    for (i = 1; i <= NF; i++) {
        f = $i
        if (f == "-o" && i < NF && match($(i + 1), /CMakeFiles\/[^\/]+\.dir\//))
            target = substr($(i + 1), RSTART + 11, RLENGTH - 16)
        else if (f ~ /^-f(no-)?stack-protector/) stack = f
        else if (f ~ /^-U_FORTIFY_SOURCE$/ || f ~ /^-D_FORTIFY_SOURCE(=|$)/) fortify = f
        else if (f ~ /^-f(no-)?(pie|PIE|pic|PIC)$/) pic = f
        else if (f ~ /^-f(no-)?cf-protection/) cf = f
        else if (f ~ /^-f(no-)?stack-clash-protection$/) clash = f
    }
    missing = ""
    if (stack != "-fstack-protector-strong" && stack != "-fstack-protector-all") missing = missing " stack protector (" stack ")"
    if (fortify != "-D_FORTIFY_SOURCE=2" && fortify != "-D_FORTIFY_SOURCE=3") missing = missing " _FORTIFY_SOURCE (" fortify ")"
    if (pic !~ /^-f(pie|PIE|pic|PIC)$/) missing = missing " position independence (" pic ")"
    if (x86 && cf != "-fcf-protection" && cf != "-fcf-protection=full") missing = missing " control-flow protection (" cf ")"
    if (probes && clash != "-fstack-clash-protection") missing = missing " stack clash protection (" clash ")"
    print (target == "" ? "?" : target) "\t" missing
}' >"$tmp/compiles"
# The product's targets alone.
awk -F '\t' '$1 ~ /^(hwglance|text|powershell|console|hardware|standin_core|standin_powershell|launcher)$/' \
    "$tmp/compiles" >"$tmp/product" && mv "$tmp/product" "$tmp/compiles"
[ -s "$tmp/compiles" ] || fail "the compile database at $commands holds no compile of the product"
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

finish "the three programs are position independent with RELRO and BIND_NOW, and load the C library;" \
    "$(wc -l <"$tmp/compiles") compiles of" \
    "$(tr '\n' ' ' <"$tmp/targets")hardened"
