// The physical disks, from the block devices under /sys/block.
#pragma once

#include <cstdint>
#include <filesystem>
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
// `device` link) with a size, in the kernel names' natural order ("sdb"
// before "sdaa", "nvme2n1" before "nvme10n1"). Loop, RAM, zram,
// device-mapper, md, optical and floppy drives and the eMMC boot areas are
// left out.
Disks readDisks(const std::filesystem::path& root);

// True where `a` comes before `b` with runs of digits compared as numbers.
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace standin
