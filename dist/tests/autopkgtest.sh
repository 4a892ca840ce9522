#!/bin/sh
# The package's autopkgtest (debian/tests), run as Debian's CI runs it, by
# autopkgtest on this machine (its null runner, which installs the package
# here, as root): it passes on the package, and fails on the same package
# without its stand-in. The package is removed again at the end.
#   autopkgtest.sh DEB SOURCE_TREE COMMON_SH
set -u
deb=$1
source=$2
. "$3"
as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo
command -v autopkgtest >/dev/null || { echo "FAIL: no autopkgtest here (bash scripts/deps.sh test)"; exit 1; }
if [ "$(dpkg-query -W -f='${db:Status-Status}' hwglance 2>/dev/null)" = installed ] && [ "${CI:-}" != true ]; then
    echo "FAIL: hwglance is installed on this machine already; this test would remove it (dpkg -r hwglance first)"
    exit 1
fi
trap '$as_root dpkg -r hwglance >/dev/null 2>&1; rm -rf "$tmp"' EXIT

# run NAME DEB: autopkgtest on DEB, its output in $tmp/NAME.log.
run() {
    $as_root autopkgtest --no-built-binaries --output-dir "$tmp/$1" "$2" "$source/" -- null >"$tmp/$1.log" 2>&1
    _status=$?
    $as_root dpkg -r hwglance >/dev/null 2>&1
    return $_status
}

run passes "$deb" || fail "autopkgtest fails on the package: $(tail -n 30 "$tmp/passes.log")"
grep -Eq '^report +PASS' "$tmp/passes.log" || fail "autopkgtest ran no passing test report: $(tail -n 30 "$tmp/passes.log")"
sed -n '/^report /p' "$tmp/passes.log"

# The same package without its stand-in.
dpkg-deb -R "$deb" "$tmp/without" || fail "dpkg-deb -R"
rm "$tmp/without/usr/libexec/hwglance/powershell"
sed -i '/usr\/libexec\/hwglance\/powershell$/d' "$tmp/without/DEBIAN/md5sums"
mkdir "$tmp/debs"
dpkg-deb --root-owner-group -b "$tmp/without" "$tmp/debs/$(basename "$deb")" >/dev/null || fail "dpkg-deb -b"
if run broken "$tmp/debs/$(basename "$deb")"; then
    fail "autopkgtest passes on a package without its stand-in: $(tail -n 30 "$tmp/broken.log")"
fi
grep -Eq '^report +FAIL' "$tmp/broken.log" && grep -q 'FAIL: hwglance ended with status 1: hwglance: ' "$tmp/broken.log" ||
    fail "autopkgtest failed otherwise than by the launcher's refusal: $(tail -n 30 "$tmp/broken.log")"
sed -n '/^report /p' "$tmp/broken.log"

finish "the autopkgtest passes on the package and fails on one without its stand-in"
