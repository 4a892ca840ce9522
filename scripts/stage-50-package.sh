#!/usr/bin/env bash
# The Debian package: checks that a plain configure picks Release, builds
# the package from the Release build (build/, cmake --preset release),
# checks it with lintian (no finding, informational notes included, but the
# ones the package overrides with their reason), checks the hardening of its
# programs and of every compile, unpacks it into a scratch root and runs it
# from there. With CI=true, or HWGLANCE_PACKAGE_INSTALL=1, it also installs
# the package for real (dpkg -i, as root or through sudo), runs hwglance and
# removes the package again (dpkg -r); otherwise it says that it skipped that
# part.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
common="$root/standin/tests/common.sh"
for tool in dpkg-deb dpkg-shlibdeps file lintian; do
  command -v "$tool" >/dev/null || { echo "stage-50-package: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cmake -S "$root" -B "$scratch/plain" -DBUILD_TESTING=OFF >/dev/null
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$scratch/plain/CMakeCache.txt"; then
  echo "stage-50-package: cmake -S . -B <dir> without a build type does not pick Release" >&2
  exit 1
fi

cmake -S "$root" --preset release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" -j "${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}" >/dev/null
rm -f "$build"/hwglance_*.deb
timeout 300 cmake --build "$build" --target package >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
deb="$(echo "$build"/hwglance_*.deb)"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
echo "-- $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -I "$deb" | sed -n '/^ [A-Z]/p'

echo "-- lintian (informational notes shown too)"
status=0
# lintian keeps its working files in TMPDIR, and leaves some there.
TMPDIR="$scratch" timeout 300 lintian --fail-on error,warning,info --display-info "$deb" >"$scratch/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$scratch/lintian.txt" || echo "no findings"
if [[ $status -ne 0 ]]; then
  # What each finding means, in lintian's own words, once for each kind.
  mapfile -t tags < <(sed -n 's/^[EWIXPC]: [^ ]*: \([^ ]*\).*/\1/p' "$scratch/lintian.txt" | sort -u)
  if [[ ${#tags[@]} -gt 0 ]]; then
    echo "-- what the findings mean (lintian-explain-tags)"
    lintian-explain-tags "${tags[@]}" 2>&1 | grep -v '^N: *$' || true
    if [[ " ${tags[*]} " == *" non-standard-dir-perm "* || " ${tags[*]} " == *" non-standard-file-perm "* ]]; then
      echo "A mode in the package is not the one Debian wants (0755 for a folder, 0644 or 0755 for a file):" \
        "the builder's umask ($(umask)) or a file's own mode reached it (cmake/reproducible.cmake sets the folders')."
    fi
  fi
  echo "stage-50-package: lintian has findings (status $status): ${tags[*]:-see above}; each is" \
    "explained above. A finding that is intended is overridden, with its reason, in dist/linux/lintian-overrides." >&2
  exit 1
fi

echo "-- hardening: the programs as packaged, and every compile"
timeout 120 sh "$root/dist/tests/hardening.sh" "$deb" "$build/compile_commands.json" "$common"

echo "-- the package unpacked"
timeout 120 sh "$root/dist/tests/package.sh" "$deb" "$version" "$common"

if [[ "${CI:-}" == true || "${HWGLANCE_PACKAGE_INSTALL:-}" == 1 ]]; then
  echo "-- dpkg -i, hwglance, dpkg -r"
  timeout 300 sh "$root/dist/tests/package_install.sh" "$deb" "$common"
else
  echo "-- skipped: installing the package for real (dpkg -i, dpkg -r, as root)," \
    "which runs with CI=true or HWGLANCE_PACKAGE_INSTALL=1"
fi
echo "== stage-50-package passed"
