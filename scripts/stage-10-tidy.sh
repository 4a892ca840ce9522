#!/usr/bin/env bash
# clang-tidy, with the checks of .clang-tidy, over the product: the tool's
# sources, the stand-in's and the launcher's, not their tests. The Linux
# sources come from the compile database of a Linux configure (build-tidy,
# as `cmake --preset release`), the Windows ones from that of the mingw-w64
# configure (build-tidy-windows, as `cmake --preset windows`, without the
# tests), read as x86_64-w64-mingw32 with mingw's own C++ and Windows headers;
# on a machine that is not amd64, which has no mingw-w64 packages
# (scripts/packages.txt), the Windows sources are left out with a line that
# says so. It configures only, and builds nothing. The files are checked in
# parallel (run-clang-tidy); any finding fails the stage, which then lists
# each finding, and the count for each file and check. HWGLANCE_ARCH stands
# in for the machine's architecture.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="${HWGLANCE_ARCH:-$(dpkg --print-architecture)}"
jobs="${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"  # as scripts/test.sh
for tool in clang-tidy run-clang-tidy; do
  command -v "$tool" >/dev/null || { echo "stage-10-tidy: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done
fail() { echo "stage-10-tidy: $*" >&2; exit 1; }

# clang-tidy takes a configuration it cannot read for none and goes on with
# its defaults: each .clang-tidy must read without a word on standard error.
while IFS= read -r config; do
  problems="$(clang-tidy --dump-config "$(dirname "$config")/probe.cpp" -- 2>&1 >/dev/null)" ||
    fail "clang-tidy cannot read its configuration"
  [[ -z "$problems" ]] || fail "${config#"$root/"} does not read: $problems"
done < <(find "$root" -path "$root/build*" -prune -o -name .clang-tidy -print)

# Only the product's sources, whatever else a configure may build.
escaped="$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')"
product="^$escaped/(main\\.cpp|(text|powershell|console|hardware|standin|launcher)/[^/]+\\.cpp)\$"

# tidy LABEL BUILD [ARGUMENTS...]: run-clang-tidy over BUILD's compile
# database; the findings, if any, listed from its log.
tidy() {
  local label="$1" build="$2"
  shift 2
  local log="$build/clang-tidy.log"
  local count
  count="$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" | grep -cE "$product" || true)"
  [[ "$count" -gt 0 ]] || fail "$label: the compile database lists no source of the product"
  local status=0
  run-clang-tidy -p "$build" -j "$jobs" -quiet "$@" "$product" >"$log.color" 2>&1 || status=$?
  sed 's/\x1b\[[0-9;]*m//g' "$log.color" >"$log"
  rm -f "$log.color"
  local findings
  findings="$(grep -E '^.+:[0-9]+:[0-9]+: (warning|error): ' "$log" | sed "s|^$root/||" | sort -t: -k1,1 -k2,2n -k3,3n -u || true)"
  if [[ $status -eq 0 && -z "$findings" ]]; then
    echo "clang-tidy, $label: $count files, no findings"
    return 0
  fi
  echo "clang-tidy, $label: findings (the whole log: ${log#"$root/"}):" >&2
  if [[ -z "$findings" ]]; then
    grep -vE '^clang-tidy(-[0-9]+)? ' "$log" | tail -n 40 >&2
  else
    printf '%s\n' "$findings" >&2
    echo "-- per file:" >&2
    cut -d: -f1 <<<"$findings" | sort | uniq -c | sort -rn >&2
    echo "-- per check:" >&2
    sed -n 's/.*\[\([^],]*\)[],].*/\1/p' <<<"$findings" | sort | uniq -c | sort -rn >&2
  fi
  return 1
}

failed=0
cmake -S "$root" --preset release -B "$root/build-tidy" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
tidy Linux "$root/build-tidy" || failed=1

if [[ "$arch" != amd64 ]]; then
  echo "clang-tidy, Windows: skipped on $arch, which has no mingw-w64 packages here (the Windows build is amd64's)"
else
  cmake -S "$root" --preset windows -B "$root/build-tidy-windows" -DBUILD_TESTING=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  # The one compiler of every compile there.
  cxx="$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p' "$root/build-tidy-windows/compile_commands.json" | sort -u)"
  [[ -n "$cxx" && "$cxx" != *$'\n'* && -x "$cxx" ]] || fail "the mingw-w64 compile database names no one compiler: $cxx"
  # clang's own driver finds no mingw-w64 GCC in Debian's versioned folder
  # (12-posix), and would read the Linux headers instead: the headers come
  # from the search list of the build's own compiler, but for GCC's own
  # (builtins and intrinsics), which clang brings in its version.
  windows=("-extra-arg=--target=$("$cxx" -dumpmachine)" -extra-arg=-nostdinc++ -extra-arg=-nostdlibinc)
  own=("$(realpath -m "$("$cxx" -print-file-name=include)")" "$(realpath -m "$("$cxx" -print-file-name=include-fixed)")")
  while IFS= read -r dir; do
    dir="$(realpath -m "$dir")"
    [[ "$dir" == "${own[0]}" || "$dir" == "${own[1]}" ]] || windows+=("-extra-arg=-isystem$dir")
  done < <("$cxx" -x c++ -E -v /dev/null 2>&1 >/dev/null | sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list/s/^ //p')
  [[ ${#windows[@]} -gt 3 ]] || fail "$cxx lists no header folders"
  tidy Windows "$root/build-tidy-windows" "${windows[@]}" || failed=1
fi

[[ $failed -eq 0 ]] || fail "clang-tidy has findings (above)"
echo "== stage-10-tidy passed"
