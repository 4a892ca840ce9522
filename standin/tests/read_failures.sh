#!/bin/sh
# hwglance with the stand-in on a machine whose files fail their reads: a
# tree of the test's own bound over /sys/block, /sys/firmware and /run in a
# mount namespace of its own (so root only; it skips, status 77, for anyone
# else). Root's reads fail there as anyone's do: a folder where a file is
# expected, a seccomp filter that refuses the reads of links, and the
# table only root may read, read as nobody. A disk whose bus link cannot
# be read is Unspecified, not taken for one on no bus; a disk's size or a
# memory table that cannot be read fails the query (status 1 and one line
# on standard error, nothing on standard output), and the tool shows that
# line's label alone; a table kept from the user, with no copy of udev's,
# is no failure: no module to list.
#   read_failures.sh TOOL STANDIN_DIR REFUSING_LINKS
set -u
if [ "${1:-}" != --inside ]; then
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null || [ ! -d /sys/block ]; then
        echo "SKIP: the stand-in on files that fail their reads needs root, a mount namespace of its own and /sys"
        exit 77
    fi
    exec unshare --mount --propagation private sh "$0" --inside "$@"
fi
shift
. "$(dirname -- "$0")/common.sh"
tool=$1
standin=$2
refusing=$3
disks="Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list"
memory="Get-WmiObject -Class Win32_PhysicalMemory -Property Capacity,Speed,MemoryType"

root=$tmp/root
mkdir -p "$root/sys/block" "$root/sys/firmware/dmi/tables" "$root/run/udev/data" || exit 1
# Readable by nobody, who runs the tool in one case.
chmod 755 "$tmp" || exit 1
for place in sys/block sys/firmware run; do
    mount --bind "$root/$place" "/$place" || { echo "FAIL: cannot bind a tree over /$place"; exit 1; }
done

# disk NAME SECTORS BUS VENDOR: a disk that spins by its rotational flag.
disk() {
    mkdir -p "$root/sys/block/$1/queue" "$root/sys/block/$1/device" &&
        echo "$2" >"$root/sys/block/$1/size" &&
        echo 1 >"$root/sys/block/$1/queue/rotational" &&
        echo "$4" >"$root/sys/block/$1/device/vendor" &&
        ln -s "../../../../bus/$3" "$root/sys/block/$1/device/subsystem"
}
disk sda 3907029168 scsi ATA && echo "WDC WD20EZRZ-00Z" >"$root/sys/block/sda/device/model" &&
    disk vda 536870912 virtio 0x1af4 || exit 1

# report WHAT [PREFIX...]: the tool's lines, run through PREFIX, in
# $tmp/WHAT; the tool itself must end well and say nothing on standard error.
report() {
    _what=$1
    shift
    PATH="$standin:$PATH" run_report "$tmp/$_what" "$@" "$tool"
    # A sanitizer's runtime reads its program's name through a link, and
    # says so where the link is refused.
    sed -i '/^==[0-9]*==WARNING: reading executable name failed/d' "$tmp/$_what.err"
    [ "$report_status" -eq 0 ] || fail "$_what: the tool ended with status $report_status"
    [ -s "$tmp/$_what.err" ] && fail "$_what: the tool wrote to standard error: $(cat "$tmp/$_what.err")"
}
# expect WHAT LINE: LINE is among the tool's lines.
expect() {
    grep -qxF "$2" "$tmp/$1" || fail "$1: no line \"$2\" in: $(cat "$tmp/$1")"
}
# fails WHAT QUERY REASON: the stand-in fails QUERY with one line that says
# REASON.
fails() {
    "$standin/powershell" -command "$2" >"$tmp/$1.answer" 2>"$tmp/$1.reason"
    _status=$?
    [ "$_status" -eq 1 ] || fail "$1: the stand-in ended with status $_status, not 1"
    [ -s "$tmp/$1.answer" ] && fail "$1: the stand-in answered: $(cat "$tmp/$1.answer")"
    [ "$(cat "$tmp/$1.reason")" = "powershell: $3" ] ||
        fail "$1: the stand-in's reason is \"$(cat "$tmp/$1.reason")\", not \"powershell: $3\""
}

# The tree as it reads: the SATA disk spins, the virtio one is
# Unspecified by its bus; no memory table at all is no module.
report whole
expect whole "Disk:1863GB HDD,256GB Unspecified"
expect whole "Memory:"

# The bus links refused: neither disk's media type can be told.
"$refusing" true 2>"$tmp/refusing.err"
if [ $? -eq 125 ]; then
    echo "skipped: the bus links refused, as $(cat "$tmp/refusing.err")"
else
    report links-refused "$refusing"
    expect links-refused "Disk:1863GB Unspecified,256GB Unspecified"
fi

# A disk whose size fails its read: no disk line but the label, rather
# than one that leaves that disk out.
mkdir -p "$root/sys/block/vdb/size" "$root/sys/block/vdb/device" || exit 1
fails unread-size "$disks" "/sys/block/vdb/size: Is a directory"
report unread-size
expect unread-size "Disk:"
rm -r "$root/sys/block/vdb" || exit 1

# A memory table that fails its read, and udev's copy of it that does.
mkdir "$root/sys/firmware/dmi/tables/DMI" || exit 1
fails unread-table "$memory" "/sys/firmware/dmi/tables/DMI: Is a directory"
report unread-table
expect unread-table "Memory:"
rmdir "$root/sys/firmware/dmi/tables/DMI" && mkdir "$root/run/udev/data/+dmi:id" || exit 1
fails unread-copy "$memory" "/run/udev/data/+dmi:id: Is a directory"
rmdir "$root/run/udev/data/+dmi:id" || exit 1

# The table that only root may read, read by nobody: without udev's copy
# no module and no failure, with it the copy's modules. Nobody runs copies
# of the programs in the test's own folder, as the build's may lie where
# only root may look (root's home).
command -v setpriv >/dev/null || fail "no setpriv on this machine (util-linux)"
as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
mkdir "$tmp/programs" && cp "$tool" "$standin/powershell" "$tmp/programs/" && chmod 755 "$tmp/programs" || exit 1
tool=$tmp/programs/$(basename -- "$tool")
standin=$tmp/programs
# An emulator may find the target's libraries only where nobody cannot look
# (QEMU_LD_PREFIX in a build under root's home).
# shellcheck disable=SC2086
if ! $as_nobody "$standin/powershell" -command "$disks" >/dev/null 2>"$tmp/probe.err"; then
    echo "skipped: the table kept from nobody, as nobody cannot run the programs here: $(head -n 1 "$tmp/probe.err")"
    finish "a read that fails never decides a media type, and fails the disk or memory query it would answer"
fi
: >"$root/sys/firmware/dmi/tables/DMI" && chmod 0 "$root/sys/firmware/dmi/tables/DMI" || exit 1
# shellcheck disable=SC2086 # the user's command is words by design
$as_nobody "$standin/powershell" -command "$memory" >"$tmp/kept.answer" 2>"$tmp/kept.reason" ||
    fail "kept: the stand-in failed as nobody: $(cat "$tmp/kept.reason")"
[ -s "$tmp/kept.answer" ] && fail "kept: the stand-in listed modules as nobody: $(cat "$tmp/kept.answer")"
printf 'E:MEMORY_DEVICE_0_SIZE=4294967296\nE:MEMORY_DEVICE_0_SPEED_MTS=1600\nE:MEMORY_DEVICE_0_TYPE=DDR3\n' \
    >"$root/run/udev/data/+dmi:id" || exit 1
# shellcheck disable=SC2086
report kept $as_nobody
expect kept "Memory:4GB 1600Mhz DDR3"

finish "a read that fails never decides a media type, and fails the disk or memory query it would answer"
