#!/bin/sh
# The Debian package as built: its control fields, its files (each owned by
# root), its compression, and the launcher run from the package unpacked
# into a scratch root, where it starts the packaged tool beside the
# packaged stand-in.
#   package.sh DEB VERSION COMMON_SH
set -u
deb=$1
version=$2
. "$3"

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = hwglance ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Multi-Arch)" = foreign ] || fail "Multi-Arch: $(field Multi-Arch), not foreign"
[ "$(ar t "$deb" | tr '\n' ' ')" = "debian-binary control.tar.xz data.tar.xz " ] ||
    fail "not an xz-compressed package: $(ar t "$deb" | tr '\n' ' ')"
field Maintainer | grep -Eq '^The hwglance developers <[^ @]+@[^ ]+>$' || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -gt 2 ] || fail "Description without a long description: $description"
[ "$(basename "$deb")" = "hwglance_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"

dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c"
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0 }' "$tmp/contents" | grep . && fail "owners"
awk '$1 !~ /^d/ { print $6 }' "$tmp/contents" | sort >"$tmp/files"
sort >"$tmp/wanted" <<EOF
./usr/bin/hwglance
./usr/libexec/hwglance/hwglance
./usr/libexec/hwglance/powershell
./usr/share/doc/hwglance/changelog.gz
./usr/share/doc/hwglance/copyright
./usr/share/lintian/overrides/hwglance
./usr/share/man/man1/hwglance.1.gz
EOF
diff -u "$tmp/wanted" "$tmp/files" >"$tmp/files.diff" || fail "the package's files: $(cat "$tmp/files.diff")"

unpacked=$tmp/root
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x"

# Depends names the package of every shared library the binaries load.
depends=$(field Depends)
for program in "$unpacked"/usr/bin/hwglance "$unpacked"/usr/libexec/hwglance/*; do
    for lib in $(ldd "$program" 2>/dev/null | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
        # The loader's name, the file it names, or either on the other side
        # of a merged /usr: whichever one the package lists. A diversion of
        # the name (Debian 13's libc6 diverts the loader's name outside
        # /usr) names no owner.
        owner=
        for name in "$lib" "$(readlink -f "$lib")" "/usr$lib" "${lib#/usr}"; do
            owner=$(dpkg -S "$name" 2>/dev/null | sed -n '/^diversion by /!{s/[:,].*//p;q;}')
            [ -n "$owner" ] && break
        done
        [ -n "$owner" ] || { fail "$(basename "$program") loads $lib, which no package holds"; continue; }
        printf '%s\n' "$depends" | tr ',|' '\n\n' | awk -v p="$owner" '$1 == p { found = 1 } END { exit !found }' ||
            fail "$(basename "$program") loads $lib of $owner, and Depends ($depends) names no $owner"
    done
done

# Only system folders on PATH: the launcher puts the packaged stand-in first.
PATH=/usr/bin:/bin run_report "$tmp/out" "$unpacked/usr/bin/hwglance"
[ "$report_status" -eq 0 ] || fail "the unpacked launcher ended with status $report_status"
[ -s "$tmp/out.err" ] && fail "the unpacked tool wrote to standard error: $(cat "$tmp/out.err")"
head -n 1 "$tmp/out" | grep -q 'made in' || fail "no banner first"
for label in CPU Memory Disk; do
    report_line "$tmp/out" "$label:" >/dev/null || fail "no $label: line"
done
cat "$tmp/out"

finish "the package holds the launcher, the tool, its stand-in and their documents, and runs unpacked"
