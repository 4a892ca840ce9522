// The physical disks, from the block devices under /sys/block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct Disk {
    std::string name;          // the kernel's name, "nvme0n1"
    std::string friendlyName;  // the device's model, or vendor and model
    std::string mediaType;     // "SSD", "HDD" or "Unspecified"
    std::uint64_t size = 0;    // bytes

    bool operator==(const Disk&) const = default;
};

struct Disks {
    std::vector<Disk> disks;
    std::string error;  // empty on success
};

// The entries of `root`/sys/block that stand for a device of their own (a
// `device` link) with a size, in the kernel's order of names (kernelNameLess).
// Loop, RAM, zram, device-mapper, md, optical and floppy drives and the
// eMMC boot areas are left out. The media type: SSD for NVMe; Unspecified
// for disks on the virtio or Xen bus (the device's subsystem), and for
// the SCSI and ATA disks that hypervisors emulate, known by their vendor
// (exactly "QEMU", "VMware", "VMware,", "Msft", "VBOX" or "Xen") or the
// start of their model ("QEMU ", "VBOX ", "VMware ", "Virtual Disk",
// "Virtual disk"), whose rotational flag tells nothing about the storage
// behind them; else by the rotational flag: 0 SSD, 1 HDD, none
// Unspecified. A file or link that is there but cannot be read (a security
// module, an I/O error) never counts as one that is not: where it would
// decide which disks there are or their size (sys/block itself, a disk's
// `device`, `hidden`, `device/type`, `size`), the read fails with its
// reason; where it would decide a media type, the type is Unspecified; and
// a device whose names cannot be read has its kernel name.
Disks readDisks(const std::string& root);

}  // namespace standin
