#!/bin/sh
# The Debian package installed for real: dpkg -i puts hwglance on the
# command path, it runs to its end, and dpkg -r takes every file of it away
# again. Installs into the system, as root (through sudo otherwise).
#   package_install.sh DEB COMMON_SH
set -u
deb=$1
. "$2"
as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo

installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' hwglance 2>/dev/null)" = installed ]
}
if installed && [ "${CI:-}" != true ]; then
    echo "FAIL: hwglance is installed on this machine already; this test would remove it (dpkg -r hwglance first)"
    exit 1
fi

$as_root dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 || {
    cat "$tmp/dpkg.log"
    echo "FAIL: dpkg -i"
    exit 1
}
# Whatever fails below, the package does not stay behind.
trap '$as_root dpkg -r hwglance >/dev/null 2>&1; rm -rf "$tmp"' EXIT

dpkg -L hwglance >"$tmp/listed" || fail "dpkg -L"
[ "$(command -v hwglance)" = /usr/bin/hwglance ] || fail "hwglance on PATH is $(command -v hwglance)"
timeout 60 hwglance </dev/null >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] || fail "hwglance </dev/null ended with status $status: $(cat "$tmp/err")"
[ -s "$tmp/err" ] && fail "hwglance wrote to standard error: $(cat "$tmp/err")"
head -n 1 "$tmp/out" | grep -q 'made in' || fail "hwglance printed no banner first: $(cat "$tmp/out")"

$as_root dpkg -r hwglance >"$tmp/dpkg.log" 2>&1 || {
    cat "$tmp/dpkg.log"
    fail "dpkg -r"
}
installed && fail "hwglance is still installed after dpkg -r"
# What remains is a folder that another package holds or that holds more.
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        dpkg -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ] || fail "dpkg -r left the empty folder $path"
    else
        fail "dpkg -r left $path"
    fi
done <"$tmp/listed"
echo "dpkg -L hwglance listed:"
sed 's/^/  /' "$tmp/listed"

finish "dpkg -i installs hwglance, which runs; dpkg -r leaves none of its files behind"
