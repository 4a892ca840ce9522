#!/bin/sh
# hwglance with the stand-in first on PATH, on this machine: the "CPU:" line
# must agree with lscpu, the "Disk:" line with lsblk. Skips itself (status
# 77) where either is missing.
set -u
. "$(dirname -- "$0")/common.sh"
tool=$1
standin=$2

for checker in lscpu lsblk; do
    if ! command -v "$checker" >/dev/null 2>&1; then
        echo "SKIP: $checker is not installed, so there is nothing to check hwglance's figures against"
        exit 77
    fi
done

PATH="$standin:$PATH" run_report "$tmp/out" "$tool"
echo "hwglance printed:"
cat "$tmp/out"
[ "$report_status" -eq 0 ] || fail "hwglance ended with status $report_status"
[ "$(wc -l <"$tmp/out")" -eq 4 ] || fail "not a banner and three lines"
report_line "$tmp/out" "Memory:" >/dev/null || fail "no Memory: line"

# CPU: the number of packages, then the name, cores and threads of the
# package of processor 0.
export LC_ALL=C
name=$(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
lscpu -p=CPU,CORE,SOCKET | grep -v '^#' >"$tmp/topology"
sockets=$(cut -d, -f3 "$tmp/topology" | sort -u | wc -l)
first=$(head -n 1 "$tmp/topology" | cut -d, -f3)
threads=$(awk -F, -v s="$first" '$3 == s' "$tmp/topology" | wc -l)
cores=$(awk -F, -v s="$first" '$3 == s { print $2 }' "$tmp/topology" | sort -u | wc -l)
expected="CPU:$sockets * $name ${cores}核 ${threads}线程"
actual=$(report_line "$tmp/out" "CPU:")
[ "$actual" = "$expected" ] || fail "CPU line is \"$actual\", lscpu says \"$expected\""

# Disk: each physical disk in the kernel's order of names (runs of digits
# as numbers; runs of letters by their first letter, then the shorter
# first: sdz before sdaa), its size in whole GiB and its media type,
# decided as the stand-in decides it (standin/disks.h) from what lsblk
# says of the device.
lsblk -d -b -n -P -o NAME,SIZE,TYPE,ROTA,TRAN,SUBSYSTEMS,VENDOR,MODEL >"$tmp/lsblk"
actual=$(report_line "$tmp/out" "Disk:" | sed 's/^Disk://')
sed -n 's/^NAME="\([^"]*\)".*/\1/p' "$tmp/lsblk" | awk '{
    key = ""; rest = $0
    while (rest != "") {
        if (match(rest, /^[0-9]+/)) {
            run = substr(rest, 1, RLENGTH); rest = substr(rest, RLENGTH + 1)
            sub(/^0+/, "", run); if (run == "") run = "0"
            key = key "0" sprintf("%03d", length(run)) run
        } else {
            match(rest, /^[^0-9]+/)
            run = substr(rest, 1, RLENGTH); rest = substr(rest, RLENGTH + 1)
            key = key "1" substr(run, 1, 1) sprintf("%03d", length(run)) run
        }
    }
    print key, $0
}' | sort | cut -d" " -f2 >"$tmp/names"
trim() { printf '%s' "$1" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//'; }
index=0
while read -r disk; do
    line=$(grep "^NAME=\"$disk\"" "$tmp/lsblk")
    NAME= SIZE= TYPE= ROTA= TRAN= SUBSYSTEMS= VENDOR= MODEL=
    eval "$line"
    case $NAME in loop* | ram* | zram* | nbd* | mmcblk*boot* | mmcblk*rpmb) continue ;; esac
    [ "$TYPE" = disk ] && [ "$SIZE" -gt 0 ] || continue
    index=$((index + 1))
    gib=$((SIZE / 1073741824))
    # The device's own bus is the one after "block" in lsblk's chain
    # (block:virtio:pci, block:scsi:pci).
    bus=$(printf '%s' "$SUBSYSTEMS" | cut -d: -f2)
    vendor=$(trim "$VENDOR")
    model=$(trim "$MODEL")
    if [ "$TRAN" = nvme ]; then
        media=SSD
    elif [ "$bus" = virtio ] || [ "$bus" = xen ]; then
        media=Unspecified
    else
        # Hypervisors' emulated SCSI and ATA disks, by vendor or model.
        case $vendor in QEMU | VMware | VMware, | Msft | VBOX | Xen) media=Unspecified ;; *) media= ;; esac
        case $model in "QEMU "* | "VBOX "* | "VMware "* | "Virtual Disk"* | "Virtual disk"*) media=Unspecified ;; esac
        if [ -z "$media" ]; then
            case $ROTA in 0) media=SSD ;; 1) media=HDD ;; *) media=Unspecified ;; esac
        fi
    fi
    entry=$(printf '%s' "$actual" | cut -d, -f"$index")
    [ "$entry" = "${gib}GB $media" ] || fail "disk $NAME: hwglance shows \"$entry\", lsblk says \"${gib}GB $media\""
done <"$tmp/names"
entries=$(printf '%s' "$actual" | awk -F, '{ print NF }')
[ "$entries" -eq "$index" ] || fail "Disk line has $entries entries, lsblk lists $index physical disks"

finish "CPU and Disk lines agree with lscpu and lsblk"
