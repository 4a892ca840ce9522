#!/bin/sh
# The stand-in as hwglance calls it: each of the six queries is answered in
# CR LF lines with status 0; any other call writes nothing to standard
# output, a message to standard error, and ends with status 1.
set -u
. "$(dirname -- "$0")/common.sh"
standin=$1

refuses() {
    "$standin" "$@" >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" -eq 1 ] || fail "status $status, not 1, for: $*"
    [ -s "$tmp/out" ] && fail "standard output not empty for: $*"
    [ -s "$tmp/err" ] || fail "no message on standard error for: $*"
}

# answers QUERY MAY_BE_EMPTY
answers() {
    "$standin" -command "$1" >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" -eq 0 ] || fail "status $status for: $1 ($(cat "$tmp/err"))"
    [ -s "$tmp/err" ] && fail "message on standard error for: $1"
    if [ ! -s "$tmp/out" ]; then
        [ "$2" = may-be-empty ] || fail "no answer to: $1"
        return
    fi
    awk '!/\r$/ { bad = 1 } END { exit bad }' "$tmp/out" || fail "a line without CR LF in the answer to: $1"
    tail -c 1 "$tmp/out" | od -An -c | grep -q '\\n' || fail "answer to $1 does not end with a line end"
}

# The processor tables hold their value on the fourth line.
for query in \
    "Get-WmiObject -Class Win32_Processor | Select  Name" \
    "Get-WmiObject -Class Win32_Processor | select Name |measure  | select count" \
    "Get-WmiObject -Class Win32_Processor | select NumberOfCores" \
    "Get-WmiObject -Class Win32_Processor | select NumberOfLogicalProcessors"; do
    answers "$query" no
    value=$(sed -n 4p "$tmp/out" | tr -d '\r ')
    [ -n "$value" ] || fail "no value on the fourth line of the answer to: $query"
done
# This machine may have no readable memory tables, or no disks.
answers "Get-WmiObject -Class Win32_PhysicalMemory -Property Capacity,Speed,MemoryType" may-be-empty
answers "Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list" may-be-empty
"$standin" -Command "Get-WmiObject -Class Win32_Processor | select NumberOfCores" >/dev/null 2>&1 ||
    fail "-Command in other letter case is refused"

refuses
refuses -command
refuses -command "Get-WmiObject -Class Win32_Processor | Select Name"
refuses -command "Get-Process"
refuses -file "Get-WmiObject -Class Win32_Processor | Select  Name"
refuses -command "Get-WmiObject -Class Win32_Processor | Select  Name" extra

finish "the stand-in answers the six queries and refuses everything else"
