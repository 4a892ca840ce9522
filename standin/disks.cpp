#include "standin/disks.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "standin/files.h"

namespace standin {

namespace {

constexpr std::uint64_t kSectorBytes = 512;  // /sys/block/*/size counts 512-byte sectors

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Kernel names that stand for no disk of their own, even where they have a
// `device` link (sr and fd do).
bool isNoDisk(std::string_view name) {
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"})
        if (name.starts_with(prefix)) return true;
    // mmcblk0boot0, mmcblk0rpmb: areas of the eMMC that mmcblk0 already is.
    return name.starts_with("mmcblk") &&
           (name.find("boot") != std::string_view::npos || name.find("rpmb") != std::string_view::npos);
}

// Hypervisors' emulated SCSI and ATA disks, by the vendor or model they
// give: their rotational flag tells nothing about the storage behind them.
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

std::string friendlyNameOf(const std::filesystem::path& device, const Identity& identity,
                           const std::string& name) {
    const std::string& vendor = identity.vendor;
    std::string model = identity.model;
    if (model.empty()) model = readTrimmed(device / "name");  // MMC cards
    // SATA disks give "ATA" as vendor, virtio a PCI vendor number: neither
    // is a name.
    const bool vendorIsName = !vendor.empty() && vendor != "ATA" && !vendor.starts_with("0x");
    if (model.empty()) return vendorIsName ? vendor : name;
    if (vendorIsName && !model.starts_with(vendor)) return vendor + " " + model;
    return model;
}

std::string mediaTypeOf(const std::filesystem::path& block, const Identity& identity, const std::string& name) {
    if (name.starts_with("nvme")) return "SSD";
    const std::string bus = linkTargetName(block / "device/subsystem");
    if (bus == "virtio" || bus == "xen") return "Unspecified";
    if (isEmulated(identity.vendor, identity.model)) return "Unspecified";
    const std::string rotational = readTrimmed(block / "queue/rotational");
    if (rotational == "0") return "SSD";
    if (rotational == "1") return "HDD";
    return "Unspecified";
}

std::uint64_t sizeOf(const std::filesystem::path& block) {
    const std::uint64_t sectors = parseNumber<std::uint64_t>(readTrimmed(block / "size")).value_or(0);
    if (sectors > UINT64_MAX / kSectorBytes) return 0;
    return sectors * kSectorBytes;
}

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Compare the numbers without leading zeros: a longer run is larger.
            std::string_view na = std::string_view(a).substr(i, ei - i);
            std::string_view nb = std::string_view(b).substr(j, ej - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

Disks readDisks(const std::filesystem::path& root) {
    const std::filesystem::path sysBlock = root / "sys/block";
    DirNames entries = listDir(sysBlock);
    if (!entries.error.empty()) return {{}, entries.error};
    std::sort(entries.names.begin(), entries.names.end(), naturalLess);

    Disks result;
    for (const std::string& name : entries.names) {
        if (isNoDisk(name)) continue;
        const std::filesystem::path block = sysBlock / name;
        std::error_code ec;
        if (!std::filesystem::exists(block / "device", ec)) continue;
        if (readTrimmed(block / "hidden") == "1") continue;  // a path of an NVMe multipath disk
        if (readTrimmed(block / "device/type") == "5") continue;  // SCSI CD/DVD drive
        Disk disk;
        disk.size = sizeOf(block);
        if (disk.size == 0) continue;
        disk.name = name;
        const Identity identity{readTrimmed(block / "device/vendor"), readTrimmed(block / "device/model")};
        disk.friendlyName = friendlyNameOf(block / "device", identity, name);
        disk.mediaType = mediaTypeOf(block, identity, name);
        result.disks.push_back(std::move(disk));
    }
    return result;
}

}  // namespace standin
