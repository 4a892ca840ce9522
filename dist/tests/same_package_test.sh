#!/bin/sh
# same_package.sh, which the reproducibility stage trusts to tell two
# builds apart: the same bytes pass in silence; otherwise it fails and names
# what differs, in a .deb (an ar member's mode, a packed file's contents)
# and in a zip (the order of its members).
#   same_package_test.sh SAME_PACKAGE_SH COMMON_SH
set -u
same=$1
. "$2"
export SOURCE_DATE_EPOCH=1797757200

# A small package of one text file holding TEXT, as dpkg-deb builds it.
deb() {
    _tree=$tmp/tree-$2
    mkdir -p "$_tree/DEBIAN" "$_tree/usr/share/doc/sample"
    printf 'Package: sample\nVersion: 1\nArchitecture: all\nMaintainer: A <a@example.invalid>\nDescription: a sample\n' \
        >"$_tree/DEBIAN/control"
    printf '%s\n' "$2" >"$_tree/usr/share/doc/sample/note"
    dpkg-deb --root-owner-group -Zgzip --build "$_tree" "$1" >/dev/null || fail "dpkg-deb --build $1"
}

# compared NAME FIRST SECOND STATUS: same_package.sh on the two, which must
# end with STATUS; its output is in $tmp/NAME.
compared() {
    sh "$same" "$2" "$3" >"$tmp/$1" 2>&1
    _status=$?
    [ "$_status" -eq "$4" ] || fail "$1: status $_status, not $4: $(head -n 20 "$tmp/$1")"
}
# shows NAME REGEX WHY: its output for NAME has a line that matches.
shows() {
    grep -Eq -- "$2" "$tmp/$1" || fail "$1: no word of $3: $(head -n 40 "$tmp/$1")"
}

deb "$tmp/one.deb" aaaa
cp "$tmp/one.deb" "$tmp/copy.deb"
compared same "$tmp/one.deb" "$tmp/copy.deb" 0
[ -s "$tmp/same" ] && fail "the same bytes, yet it says: $(head -n 5 "$tmp/same")"

# The umask's 0664 on the first member, debian-binary, whose mode field
# starts 40 bytes into its header, after the 8 of the archive's magic.
printf '100664  ' | dd of="$tmp/copy.deb" bs=1 seek=48 conv=notrunc status=none
compared mode "$tmp/one.deb" "$tmp/copy.deb" 1
shows mode '^\+-rw-rw-r-- .* debian-binary$' "debian-binary's mode"

deb "$tmp/other.deb" bbbb
compared contents "$tmp/one.deb" "$tmp/other.deb" 1
shows contents '^[-+][0-9a-f]{64} .*/usr/share/doc/sample/note$' "the file whose bytes differ"

mkdir "$tmp/files"
printf 'first\n' >"$tmp/files/LICENSE.txt"
printf 'second\n' >"$tmp/files/hwglance.exe"
(cd "$tmp/files" &&
    cmake -E tar cf "$tmp/sorted.zip" --format=zip --mtime=2026-12-20 LICENSE.txt hwglance.exe &&
    cmake -E tar cf "$tmp/unsorted.zip" --format=zip --mtime=2026-12-20 hwglance.exe LICENSE.txt) ||
    fail "cmake -E tar"
compared order "$tmp/sorted.zip" "$tmp/unsorted.zip" 1
shows order '^[-+]-.* (hwglance\.exe|LICENSE\.txt)$' "the members' order"

compared missing "$tmp/sorted.zip" "$tmp/none.zip" 2

finish "same_package.sh passes the same bytes and names the mode, the contents and the order that differ"
