#include "standin/disks.h"

#include <algorithm>
#include <string_view>
#include <utility>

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
    Reading vendor;
    Reading model;

    bool read() const { return vendor.error.empty() && model.error.empty(); }
};

// A device whose names cannot be read is named as one that gives none:
// by its kernel name, never by the part that could be read.
std::string friendlyNameOf(const std::string& device, const Identity& identity, const std::string& name) {
    if (!identity.read()) return name;
    const std::string& vendor = identity.vendor.text;
    std::string model = identity.model.text;
    if (model.empty()) {
        Reading card = readTrimmed(joinPath(device, "name"));  // MMC cards
        if (!card.error.empty()) return name;
        model = std::move(card.text);
    }
    // SATA disks give "ATA" as vendor, virtio a PCI vendor number: neither
    // is a name.
    const bool vendorIsName = !vendor.empty() && vendor != "ATA" && !vendor.starts_with("0x");
    if (model.empty()) return vendorIsName ? vendor : name;
    if (vendorIsName && !model.starts_with(vendor)) return vendor + " " + model;
    return model;
}

// What could not be read tells nothing of the disk: such a disk is
// Unspecified, as Windows gives a disk it cannot classify, never taken for
// one that has no such link or file (a virtio disk with an unreadable bus
// link would read as spinning by its rotational flag).
std::string mediaTypeOf(const std::string& block, const Identity& identity, const std::string& name) {
    if (name.starts_with("nvme")) return "SSD";
    const Reading bus = linkTargetName(joinPath(block, "device/subsystem"));
    if (!bus.error.empty() || !identity.read()) return "Unspecified";
    if (bus.text == "virtio" || bus.text == "xen") return "Unspecified";
    if (isEmulated(identity.vendor.text, identity.model.text)) return "Unspecified";
    // A rotational flag that fails its read has the empty text: Unspecified.
    const std::string rotational = readTrimmed(joinPath(block, "queue/rotational")).text;
    if (rotational == "0") return "SSD";
    if (rotational == "1") return "HDD";
    return "Unspecified";
}

// The bytes of a size file's count of sectors; 0 for a text that is no
// such count.
std::uint64_t bytesOf(const std::string& sizeText) {
    const std::uint64_t sectors = parseNumber<std::uint64_t>(sizeText).value_or(0);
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

    // Which disks there are and their sizes are the answer: a file that
    // would decide either and cannot be read fails the whole query, as a
    // PowerShell fails one it cannot answer, rather than lose a disk or
    // list one that is none.
    Disks result;
    for (const std::string& name : entries.names) {
        if (isNoDisk(name)) continue;
        const std::string block = joinPath(sysBlock, name);
        const Reading device = lookUp(joinPath(block, "device"));
        if (!device.error.empty()) return {{}, device.error};
        if (device.absent) continue;
        const Reading hidden = readTrimmed(joinPath(block, "hidden"));  // a path of an NVMe multipath disk
        if (!hidden.error.empty()) return {{}, hidden.error};
        if (hidden.text == "1") continue;
        const Reading type = readTrimmed(joinPath(block, "device/type"));  // 5: a SCSI CD/DVD drive
        if (!type.error.empty()) return {{}, type.error};
        if (type.text == "5") continue;
        const Reading size = readTrimmed(joinPath(block, "size"));
        if (!size.error.empty()) return {{}, size.error};
        Disk disk;
        disk.size = bytesOf(size.text);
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
