#!/usr/bin/env bash
# The Windows build: cross-builds hwglance.exe and its tests with mingw-w64
# (cmake --preset windows) and runs the tests as Windows programs under Wine,
# in a Wine prefix of its own (build-windows/wine, removed at the end) that
# is started once and shared by all of them.
# Then builds the zip package, checks what it holds and the exe's version
# information and manifest, and shows what the exe is made of and what it
# prints. Fails at the first failure. On a machine that is not amd64 it
# says so in one line and skips (the Windows build is x86-64, which Wine runs
# on amd64 alone); HWGLANCE_ARCH stands in for the machine's architecture.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="${HWGLANCE_ARCH:-$(dpkg --print-architecture)}"
if [[ "$arch" != amd64 ]]; then
  echo "stage-20-windows: skipped on $arch: the Windows build is x86-64, which Wine runs on amd64 alone"
  exit 0
fi
# Wine writes to a console in the locale's character set: the check of the
# Chinese words below needs UTF-8, whatever the machine's own locale.
export LC_ALL=C.UTF-8
build="$root/build-windows"
jobs="${HWGLANCE_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"  # as scripts/test.sh
loader=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
for tool in "$loader" "$server" x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "stage-20-windows: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done

cmake -S "$root" --preset windows
cmake --build "$build" -j "$jobs"

# Wine keeps its prefix in the build folder, and no menu entries, desktop
# files or file types in the home folder (winemenubuilder, off). Wine 10
# aborts at its start ("free(): invalid pointer") where TMPDIR is set and
# /run/user/<uid> is missing (a container, a chroot, su, CI): its commands
# run without TMPDIR. Its server then makes its folder in /tmp (mkdtemp,
# wine-XXXXXX) and writes that folder's name into the prefix's file
# "wineserver". The server ends with the stage, and its folders with it.
# Nor does Wine load its Wayland driver: where XDG_RUNTIME_DIR is unset
# (the same places), Wine 10's writes "error: XDG_RUNTIME_DIR is invalid or
# not set in the environment." to the standard error of a program in a
# console, amid the program's lines.
wine="$build/wine"
unset TMPDIR
export WINEPREFIX="$wine/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winewayland.drv=d"
cleanup() {
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
  local made
  made="$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)"
  if [[ "$made" =~ ^wine-[A-Za-z0-9]{6}$ && -O "/tmp/$made" ]]; then rm -rf "/tmp/${made:?}"; fi
  rm -rf "$wine"
}
trap cleanup EXIT
rm -rf "$wine"
mkdir -p "$WINEPREFIX"
# A new prefix takes several seconds to set up: once, with a server that
# stays up for every test after it.
"$server" -p
"$loader" wineboot -i >/dev/null 2>&1

# The windows test preset runs four at a time: one wineserver serves every
# Windows process, so more parallel tests only slow each process start.
(cd "$root" && ctest --preset windows)

rm -f "$build"/hwglance-*-win64.zip "$build/SHA256SUMS"
cmake --build "$build" --target package
zip="$(echo "$build"/hwglance-*-win64.zip)"
unpacked="$WINEPREFIX/unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
fail() { echo "stage-20-windows: $*" >&2; exit 1; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
top="hwglance-$version-win64"

# The zip holds one folder, named for it, and in it just what its README.txt
# says it holds; the texts have Windows line ends; README.txt names the
# version; SHA256SUMS beside the zip checks it.
[[ "$(basename "$zip")" == "$top.zip" ]] || fail "the zip is $(basename "$zip"), not $top.zip"
zipped="$(cmake -E tar tf "$zip" | sort)"
outside="$(grep -v "^$top/[^/]\+\$" <<<"$zipped" || true)"
[[ -z "$outside" ]] || fail "$(basename "$zip") holds members outside its one folder $top/: $(tr '\n' ' ' <<<"$outside")"
unpacked="$unpacked/$top"
listed="$(tr -d '\r' <"$unpacked/README.txt" | sed -n '/^What is in this zip/,$s/^  \([^ ]\+\)  .*/\1/p' | sort)"
zipped="$(sed "s|^$top/||" <<<"$zipped")"
[[ -n "$listed" && "$listed" == "$zipped" ]] ||
  fail "$(basename "$zip") holds [$(tr '\n' ' ' <<<"$zipped")], README.txt lists [$(tr '\n' ' ' <<<"$listed")]"
for text in $(grep '\.txt$' <<<"$zipped"); do
  [[ "$(grep -c $'\r$' "$unpacked/$text")" == "$(wc -l <"$unpacked/$text")" ]] || fail "$text has lines without CRLF"
done
head -n 1 "$unpacked/README.txt" | grep -qF "hwglance $version" || fail "README.txt does not start with hwglance $version"
grep -q 'ZPL' "$unpacked/NOTICE-mingw-w64.txt" && grep -q 'winpthreads' "$unpacked/NOTICE-mingw-w64.txt" ||
  fail "NOTICE-mingw-w64.txt holds no ZPL notice or none of winpthreads"
grep -q 'Runtime Library Exception' "$unpacked/NOTICE-gcc-runtime.txt" ||
  fail "NOTICE-gcc-runtime.txt does not hold GCC's runtime library exception"
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS beside the zip does not check it"
[[ "$(wc -l <"$build/SHA256SUMS")" == 1 ]] && grep -q " $top.zip\$" "$build/SHA256SUMS" ||
  fail "SHA256SUMS names more or other than $top.zip: $(cat "$build/SHA256SUMS")"

# The exe as shipped carries its version and manifest with the project's
# version: windres reads them back out of it.
IFS=. read -r major minor patch tweak <<<"$version"
resources="$(x86_64-w64-mingw32-windres -i "$unpacked/hwglance.exe" -O rc)"
for want in "FILEVERSION $major, $minor, $patch, ${tweak:-0}" "PRODUCTVERSION $major, $minor, $patch, ${tweak:-0}" \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
    "VALUE \"ProductName\", \"hwglance\"" "VALUE \"OriginalFilename\", \"hwglance.exe\"" \
    "VALUE \"LegalCopyright\", \"Copyright (c) 2026 The hwglance developers\"" "VALUE \"FileDescription\", " \
    "1 24 /* RT_MANIFEST */" "name=\"\"hwglance\"\" version=\"\"$major.$minor.$patch.${tweak:-0}\"\"" \
    "level=\"\"asInvoker\"\""; do
  grep -qF "$want" <<<"$resources" || fail "hwglance.exe's resources lack $want"
done
if grep -q activeCodePage <<<"$resources"; then fail "the manifest sets a code page"; fi
echo "hwglance.exe $version: version resource and manifest present; zip: $(tr '\n' ' ' <<<"$zipped")"

exe="$build/hwglance.exe"
dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')"
echo "hwglance.exe: $(stat -c %s "$exe") bytes; stripped in $(basename "$zip"): $(stat -c %s "$unpacked/hwglance.exe") bytes"
echo "imported DLLs: $(tr '\n' ' ' <<<"$dlls")"
if grep -Eiv '^(kernel32|msvcrt|advapi32|user32|ntdll|ucrtbase|api-ms-win-.*)\.dll$' <<<"$dlls"; then
  echo "stage-20-windows: the exe needs a DLL that Windows does not bring" >&2
  exit 1
fi
# Hardened: the exe as shipped may be loaded anywhere in the 64-bit space
# (with the relocations that takes) and keeps data non-executable; its code
# checks its stack (mingw's libssp, linked in).
shipped="$(x86_64-w64-mingw32-objdump -p -h "$unpacked/hwglance.exe")"
for want in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT " .reloc "; do
  grep -qF -- "$want" <<<"$shipped" || fail "hwglance.exe as shipped lacks $want"
done
grep -q ' __stack_chk_fail$' <<<"$(x86_64-w64-mingw32-nm "$exe")" || fail "hwglance.exe's code has no stack protector"
echo "hwglance.exe: HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT, relocations, stack protector"

echo "-- hwglance.exe under Wine, answered by the test double:"
(sleep 4; printf '\n\n') |
  WINEPATH="Z:${build//\//\\}\\tests\\double" HWGLANCE_FIXTURES="$root/tests/fixtures/realistic" \
  "$loader" "$exe"

# Into a pipe of this system whose reader has already gone, which Wine
# fails a write to with ERROR_PIPE_NOT_CONNECTED rather than Windows'
# ERROR_NO_DATA: a reader gone all the same, which leaves nobody to tell,
# so the tool ends at Enter with status 0 and says nothing.
echo "-- hwglance.exe under Wine into a pipe whose reader has gone:"
exec {gone}> >(:)
wait $!
status=0
(sleep 2; printf '\n\n') |
  WINEPATH="Z:${build//\//\\}\\tests\\double" HWGLANCE_FIXTURES="$root/tests/fixtures/realistic" \
  timeout 30 "$loader" "$exe" >&"$gone" 2>"$WINEPREFIX/gone.err" || status=$?
exec {gone}>&-
[[ $status -eq 0 && ! -s "$WINEPREFIX/gone.err" ]] ||
  fail "into a pipe whose reader has gone: status $status, standard error \"$(cat "$WINEPREFIX/gone.err")\""
echo "status 0, nothing on standard error"

# In a console (a pseudo-terminal, which Wine makes the program's console),
# the lines go out by WriteConsoleW: the Chinese words come through whatever
# the console's code page (Wine's is 437), and "x" then Enter, read by
# ReadConsoleW, ends the tool.
echo "-- hwglance.exe in a console under Wine, ended by typing x and Enter:"
typing="$WINEPREFIX/typing"
mkfifo "$typing"
(sleep 4; printf 'x\r'; exec sleep 60) >"$typing" &
typist=$!
status=0
shown="$(timeout 30 script -qfec "env WINEPATH='Z:${build//\//\\}\\tests\\double' \
  HWGLANCE_FIXTURES='$root/tests/fixtures/realistic' '$loader' '$exe'" /dev/null <"$typing" | tr -d '\r')" || status=$?
kill "$typist" 2>/dev/null || true
shown="$(printf '%s\n' "$shown" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g')"
printf '%s\n' "$shown"
if [[ $status -ne 0 ]]; then
  echo "stage-20-windows: in a console the tool did not end cleanly (status $status)" >&2
  exit 1
fi
for want in "查看硬件(CPU、内存、硬盘)小工具" "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6核 12线程"; do
  grep -qF "$want" <<<"$shown" || { echo "stage-20-windows: the console shows no \"$want\"" >&2; exit 1; }
done
# The console shows the report and the typed x, and nothing else.
other="$(grep -Ev '^(查看硬件.*|CPU:.*|Memory:.*|Disk:.*|x|)$' <<<"$shown" || true)"
if [[ -n "$other" ]]; then
  echo "stage-20-windows: the console shows more than the report and the x typed: $other" >&2
  exit 1
fi
echo "== stage-20-windows passed"
