#include "standin/disks.h"

#include <algorithm>
#include <string_view>

#include "standin/files.h"
#include "standin/name_order.h"
#include "standin/values.h"

namespace standin {

namespace {

constexpr std::uint64_t kSectorBytes = 512;  // /sys/block/*/size counts 512-byte sectors

// Kernel names that stand for no disk of their own, even where they have a
// `device` link (sr and fd do).
bool isNoDisk(std::string_view name) {
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"})
        if (name.starts_with(prefix)) return true;
    // mmcblk0boot0, mmcblk0rpmb: areas of the eMMC that mmcblk0 already is.
    return name.starts_with("mmcblk") &&
           (name.find("boot") != std::string_view::npos || name.find("rpmb") != std::string_view::npos);
}

bool isEmulated(std::string_view vendor, std::string_view model) {
    for (std::string_view v : {"QEMU", "VMware", "VMware,", "Msft", "VBOX", "Xen"})
        if (vendor == v) return true;
    for (std::string_view m : {"QEMU ", "VBOX ", "VMware ", "Virtual Disk", "Virtual disk"})
        if (model.starts_with(m)) return true;
    return false;
}

// The device's own vendor and model files, read once for both the name and
// the media type.
struct Identity {
    std::string vendor;
    std::string model;
};

std::string friendlyNameOf(const std::string& device, const Identity& identity, const std::string& name) {
    const std::string& vendor = identity.vendor;
    std::string model = identity.model;
    if (model.empty()) model = readTrimmed(joinPath(device, "name"));  // MMC cards
    // SATA disks give "ATA" as vendor, virtio a PCI vendor number: neither
    // is a name.
    const bool vendorIsName = !vendor.empty() && vendor != "ATA" && !vendor.starts_with("0x");
    if (model.empty()) return vendorIsName ? vendor : name;
    if (vendorIsName && !model.starts_with(vendor)) return vendor + " " + model;
    return model;
}

std::string mediaTypeOf(const std::string& block, const Identity& identity, const std::string& name) {
    if (name.starts_with("nvme")) return "SSD";
    const std::string bus = linkTargetName(joinPath(block, "device/subsystem"));
    if (bus == "virtio" || bus == "xen") return "Unspecified";
    if (isEmulated(identity.vendor, identity.model)) return "Unspecified";
    const std::string rotational = readTrimmed(joinPath(block, "queue/rotational"));
    if (rotational == "0") return "SSD";
    if (rotational == "1") return "HDD";
    return "Unspecified";
}

std::uint64_t sizeOf(const std::string& block) {
    const std::uint64_t sectors = parseNumber<std::uint64_t>(readTrimmed(joinPath(block, "size"))).value_or(0);
    if (sectors > UINT64_MAX / kSectorBytes) return 0;
    return sectors * kSectorBytes;
}

}  // namespace

Disks readDisks(const std::string& root) {
    const std::string sysBlock = joinPath(root, "sys/block");
    DirNames entries = listDir(sysBlock);
    if (!entries.error.empty()) return {{}, entries.error};
    std::sort(entries.names.begin(), entries.names.end(),
              [](const std::string& a, const std::string& b) { return kernelNameLess(a, b); });

    Disks result;
    for (const std::string& name : entries.names) {
        if (isNoDisk(name)) continue;
        const std::string block = joinPath(sysBlock, name);
        if (!exists(joinPath(block, "device"))) continue;
        if (readTrimmed(joinPath(block, "hidden")) == "1") continue;       // a path of an NVMe multipath disk
        if (readTrimmed(joinPath(block, "device/type")) == "5") continue;  // SCSI CD/DVD drive
        Disk disk;
        disk.size = sizeOf(block);
        if (disk.size == 0) continue;
        disk.name = name;
        const Identity identity{readTrimmed(joinPath(block, "device/vendor")),
                                readTrimmed(joinPath(block, "device/model"))};
        disk.friendlyName = friendlyNameOf(joinPath(block, "device"), identity, name);
        disk.mediaType = mediaTypeOf(block, identity, name);
        result.disks.push_back(std::move(disk));
    }
    return result;
}

}  // namespace standin
