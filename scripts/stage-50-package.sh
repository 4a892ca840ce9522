#!/usr/bin/env bash
# The Debian package, built as Debian builds it: checks that a plain
# configure picks Release, then runs dpkg-buildpackage -us -uc -b on a copy
# of the tree in build-package/ (where the .deb files land, beside the
# copy, and nowhere else), whose test step (dh_auto_test) runs the whole
# suite against the package's own programs, linked as the package links
# them. Checks the packages and the .changes with lintian (-I -E
# --pedantic: any finding fails), the hardening of the three programs and
# of every compile of the product, the control fields and files, and runs
# the launcher from the package unpacked into a scratch folder. With
# CI=true, or HWGLANCE_PACKAGE_INSTALL=1, it also runs the package's
# autopkgtest (debian/tests, autopkgtest's null runner, which installs the
# package on this machine, as root), checks that the same test fails on a
# package without its stand-in, and installs the package for real (dpkg -i),
# runs hwglance and removes it (dpkg -r); otherwise it says that it skipped
# that part.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
common="$root/standin/tests/common.sh"
jobs="${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
for tool in dpkg-buildpackage dpkg-deb dh lintian; do
  command -v "$tool" >/dev/null || { echo "stage-50-package: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done
fail() { echo "stage-50-package: $*" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cmake -S "$root" -B "$scratch/plain" -DBUILD_TESTING=OFF >/dev/null
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$scratch/plain/CMakeCache.txt"; then
  echo "stage-50-package: cmake -S . -B <dir> without a build type does not pick Release" >&2
  exit 1
fi

# dpkg-buildpackage writes the packages into the folder above the tree it
# builds: the tree is copied into build-package/ first.
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -SVersion)"
arch="$(dpkg --print-architecture)"
out="$root/build-package"
rm -rf "$out"
mkdir -p "$out/hwglance-$version"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./debian/.debhelper \
  --exclude=./debian/hwglance --exclude=./debian/tmp -cf - . | tar -C "$out/hwglance-$version" -xf -
echo "-- dpkg-buildpackage -us -uc -b, its tests run against the package's programs (build-package/build.log)"
started=$SECONDS
# The compile database, for the hardening check below (CMake takes the
# setting from the environment).
(cd "$out/hwglance-$version" &&
  CMAKE_EXPORT_COMPILE_COMMANDS=ON DEB_BUILD_OPTIONS="parallel=$jobs" timeout 1800 dpkg-buildpackage -us -uc -b) \
  >"$out/build.log" 2>&1 || {
  sed -n '/tests passed, /,$p' "$out/build.log" | sed -n '1,40p'
  tail -n 60 "$out/build.log"
  fail "dpkg-buildpackage failed (build-package/build.log)"
}
grep -E '^[0-9]+% tests passed, |^Total Test time' "$out/build.log" || fail "the package's build ran no test"
echo "-- built in $((SECONDS - started)) s"
deb="$out/hwglance_${version}_$arch.deb"
changes="$out/hwglance_${version}_$arch.changes"
for file in "$deb" "$out/hwglance-dbgsym_${version}_$arch.deb" "$changes"; do
  [[ -f "$file" ]] || fail "dpkg-buildpackage made no $(basename "$file")"
done
for file in "$out"/*.deb; do
  echo "-- $(basename "$file"): $(stat -c %s "$file") bytes, $(ar t "$file" | tr '\n' ' ')"
done
dpkg-deb -I "$deb" | sed -n '/^ [A-Z]/p'

echo "-- lintian -I -E --pedantic on the packages and the .changes"
status=0
# lintian keeps its working files in TMPDIR, and leaves some there.
TMPDIR="$scratch" timeout 300 lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$changes" \
  >"$scratch/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$scratch/lintian.txt" || echo "no findings"
if [[ $status -ne 0 ]]; then
  # What each finding means, in lintian's own words, once for each kind.
  mapfile -t tags < <(sed -n 's/^[EWIXPC]: [^ ]*: \([^ ]*\).*/\1/p' "$scratch/lintian.txt" | sort -u)
  if [[ ${#tags[@]} -gt 0 ]]; then
    echo "-- what the findings mean (lintian-explain-tags)"
    lintian-explain-tags "${tags[@]}" 2>&1 | grep -v '^N: *$' || true
  fi
  fail "lintian has findings (status $status): ${tags[*]:-see above}; each is explained above"
fi

echo "-- hardening: the programs as packaged, and every compile of the product"
timeout 120 sh "$root/dist/tests/hardening.sh" "$deb" "$out/hwglance-$version/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/compile_commands.json" "$common"

echo "-- the package unpacked"
timeout 120 sh "$root/dist/tests/package.sh" "$deb" "$version" "$common"

if [[ "${CI:-}" == true || "${HWGLANCE_PACKAGE_INSTALL:-}" == 1 ]]; then
  echo "-- autopkgtest (null runner), on the package and on one without its stand-in"
  timeout 900 sh "$root/dist/tests/autopkgtest.sh" "$deb" "$out/hwglance-$version" "$common"
  echo "-- dpkg -i, hwglance, dpkg -r"
  timeout 300 sh "$root/dist/tests/package_install.sh" "$deb" "$common"
else
  echo "-- skipped: the autopkgtest and installing the package for real (dpkg -i, dpkg -r, as root)," \
    "which run with CI=true or HWGLANCE_PACKAGE_INSTALL=1"
fi
echo "== stage-50-package passed"
