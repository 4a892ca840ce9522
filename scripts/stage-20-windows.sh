#!/usr/bin/env bash
# The Windows build: cross-builds hwglance.exe and its tests with mingw-w64
# (cmake --preset windows) and runs the tests as Windows programs under Wine,
# in a temporary Wine prefix that is started once and shared by all of them.
# Then builds the zip package and shows what the exe is made of and what it
# prints. Fails at the first failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
jobs="$(nproc)"
loader=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
for tool in "$loader" "$server" x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "stage-20-windows: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done

cmake -S "$root" --preset windows
cmake --build "$build" -j "$jobs"

export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX="$(mktemp -d /tmp/hwglance-wine.XXXXXX)"
cleanup() {
  "$server" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# A new prefix takes several seconds to set up: once, with a server that
# stays up for every test after it.
"$server" -p
"$loader" wineboot -i >/dev/null 2>&1

# One wineserver serves every Windows process, so more parallel tests only
# slow each process start (and the e2e cases' finish order rests on those).
ctest --test-dir "$build" --output-on-failure -j 4 --timeout 600

rm -f "$build"/hwglance-*-win64.zip
cmake --build "$build" --target package
zip="$(echo "$build"/hwglance-*-win64.zip)"
unpacked="$WINEPREFIX/unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
for want in hwglance.exe README.md; do
  [[ -n "$(find "$unpacked" -name "$want")" ]] || { echo "stage-20-windows: $want missing from $zip" >&2; exit 1; }
done

exe="$build/hwglance.exe"
dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')"
echo "hwglance.exe: $(stat -c %s "$exe") bytes; stripped in $(basename "$zip"): $(stat -c %s "$(find "$unpacked" -name hwglance.exe)") bytes"
echo "imported DLLs: $(tr '\n' ' ' <<<"$dlls")"
if grep -Eiv '^(kernel32|msvcrt|advapi32|user32|ntdll|ucrtbase|api-ms-win-.*)\.dll$' <<<"$dlls"; then
  echo "stage-20-windows: the exe needs a DLL that Windows does not bring" >&2
  exit 1
fi

echo "-- hwglance.exe under Wine, answered by the test double:"
(sleep 4; printf '\n\n') |
  WINEPATH="Z:${build//\//\\}\\tests\\double" HWGLANCE_FIXTURES="$root/tests/fixtures/realistic" \
  "$loader" "$exe"

# In a console (a pseudo-terminal, which Wine makes the program's console),
# the lines go out by WriteConsoleW: the Chinese words come through whatever
# the console's code page (Wine's is 437), and "x" then Enter, read by
# ReadConsoleW, ends the tool.
echo "-- hwglance.exe in a console under Wine, ended by typing x and Enter:"
typing="$WINEPREFIX/typing"
mkfifo "$typing"
(sleep 4; printf 'x\r'; sleep 60) >"$typing" &
typist=$!
status=0
shown="$(timeout 30 script -qfec "env WINEPATH='Z:${build//\//\\}\\tests\\double' \
  HWGLANCE_FIXTURES='$root/tests/fixtures/realistic' '$loader' '$exe'" /dev/null <"$typing" | tr -d '\r')" || status=$?
kill "$typist" 2>/dev/null || true
printf '%s\n' "$shown" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g'
if [[ $status -ne 0 ]]; then
  echo "stage-20-windows: in a console the tool did not end cleanly (status $status)" >&2
  exit 1
fi
for want in "查看硬件(CPU、内存、硬盘)小工具" "CPU:1 * Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz 6核 12线程"; do
  grep -qF "$want" <<<"$shown" || { echo "stage-20-windows: the console shows no \"$want\"" >&2; exit 1; }
done
echo "== stage-20-windows passed"
