#include "standin/disks.h"
#include "standin/name_order.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "in_child.h"
#include "support.h"

namespace standin {

// How a failing check shows the value.
void PrintTo(const Disk& d, std::ostream* os) {
    *os << "{" << d.name << ", \"" << d.friendlyName << "\", " << d.mediaType << ", " << d.size << "}";
}

namespace {

TEST(ReadDisks, PhysicalDisksOnly) {
    // Also in the tree: loop0 and zram0 (no device of their own; zram0 has
    // size 0), sr0 (an optical drive) and nvme0c0n1 (the hidden path of a
    // multipath NVMe disk). xvda, a Xen disk, is Unspecified by its bus,
    // though its rotational flag is 0 (xen-blkfront marks its disks
    // non-rotational).
    const Disks read = readDisks(testing::fixture("disks"));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.disks, (std::vector<Disk>{
                              {"nvme0n1", "Samsung SSD 970 EVO Plus 1TB", "SSD", 1953525168ull * 512},
                              {"sda", "WDC WD20EZRZ-00Z", "HDD", 3907029168ull * 512},
                              {"sdc", "QEMU HARDDISK", "Unspecified", 67108864ull * 512},
                              {"vda", "vda", "Unspecified", 536870912ull * 512},
                              {"xvda", "xvda", "Unspecified", 16777216ull * 512},
                          }));
}

TEST(ReadDisks, MediaTypeFromTheRotationalFlagAndNameFromVendorAndModel) {
    const testing::ScratchRoot root;
    root.write("sys/block/sdb/size", "1000\n");
    root.write("sys/block/sdb/queue/rotational", "0\n");
    root.write("sys/block/sdb/device/vendor", "SanDisk \n");
    root.write("sys/block/sdb/device/model", "Extreme Pro     \n");
    root.write("sys/block/mmcblk0/size", "2000\n");
    root.write("sys/block/mmcblk0/device/name", "SA16G\n");
    root.write("sys/block/mmcblk0/queue/rotational", "0\n");
    root.write("sys/block/mmcblk0boot0/size", "8192\n");
    root.write("sys/block/mmcblk0boot0/device/name", "SA16G\n");
    root.write("sys/block/sdd/size", "3000\n");
    root.write("sys/block/sdd/device/model", "Unknown\n");  // no rotational flag at all
    root.write("sys/block/sde/size", "junk\n");
    root.write("sys/block/sde/device/model", "Unsized\n");
    const Disks read = readDisks(root.path());
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.disks, (std::vector<Disk>{
                              {"mmcblk0", "SA16G", "SSD", 2000 * 512},
                              {"sdb", "SanDisk Extreme Pro", "SSD", 1000 * 512},
                              {"sdd", "Unknown", "Unspecified", 3000 * 512},
                          }));
}

TEST(ReadDisks, MissingSysBlockIsAnError) {
    const testing::ScratchRoot root;
    const Disks read = readDisks(root.path());
    EXPECT_NE(read.error, "");
}

// A virtio disk and a SATA one as the kernel shows them, both spinning
// by their rotational flag.
void writeTwoDisks(const testing::ScratchRoot& root) {
    root.write("sys/block/sda/size", "3907029168\n");
    root.write("sys/block/sda/queue/rotational", "1\n");
    root.write("sys/block/sda/device/vendor", "ATA     \n");
    root.write("sys/block/sda/device/model", "WDC WD20EZRZ-00Z\n");
    root.write("sys/block/sda/device/type", "0\n");
    root.link("sys/block/sda/device/subsystem", "../../../../bus/scsi");
    root.write("sys/block/vda/size", "536870912\n");
    root.write("sys/block/vda/queue/rotational", "1\n");
    root.write("sys/block/vda/device/vendor", "0x1af4\n");
    root.link("sys/block/vda/device/subsystem", "../../../../bus/virtio");
}

const Disk kSda = {"sda", "WDC WD20EZRZ-00Z", "HDD", 3907029168ull * 512};
const Disk kVda = {"vda", "vda", "Unspecified", 536870912ull * 512};

TEST(ReadDisks, ABusLinkThatCannotBeReadLeavesTheMediaTypeUnspecified) {
    // As a security module refuses it: the virtio disk would read as
    // spinning by its flag, and so would the SATA disk, which may be
    // an emulated one on a bus the link would have named.
    const testing::ScratchRoot root;
    writeTwoDisks(root);
    ASSERT_EQ(readDisks(root.path()).disks, (std::vector<Disk>{kSda, kVda}));
    const std::string refused = testing::inChild([&] {
        if (std::string why = testing::refuseLinkReads(); !why.empty()) return "skip: " + why;
        const Disks read = readDisks(root.path());
        std::string text = read.error;
        for (const Disk& disk : read.disks) text += disk.name + " " + disk.friendlyName + " " + disk.mediaType + "\n";
        return text;
    });
    if (refused.starts_with("skip: ")) GTEST_SKIP() << refused;
    EXPECT_EQ(refused, "sda WDC WD20EZRZ-00Z Unspecified\nvda vda Unspecified\n");
}

struct FaultCase {
    const char* what;
    std::function<void(const testing::ScratchRoot&)> fault;
    const char* error;         // a part of the read's error, or none where it reads
    std::vector<Disk> disks;  // where it reads
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class ReadDisksFault : public ::testing::TestWithParam<FaultCase> {};

// A file or link that fails its read on a real file system, for root too:
// a folder where a file is expected (EISDIR), a link to itself (ELOOP).
TEST_P(ReadDisksFault, FailsTheReadOrLeavesTheMediaTypeUnspecified) {
    const testing::ScratchRoot root;
    writeTwoDisks(root);
    GetParam().fault(root);
    const Disks read = readDisks(root.path());
    if (GetParam().error != nullptr) {
        EXPECT_NE(read.error.find(GetParam().error), std::string::npos) << read.error;
        EXPECT_EQ(read.disks, std::vector<Disk>{});
    } else {
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.disks, GetParam().disks);
    }
}

Disk with(Disk disk, const char* friendlyName, const char* mediaType) {
    disk.friendlyName = friendlyName;
    disk.mediaType = mediaType;
    return disk;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadDisksFault,
    ::testing::Values(
        FaultCase{"a disk's size that fails its read fails the read, not the disk alone",
                  [](const auto& root) {
                      root.folder("sys/block/vdb/size");
                      root.folder("sys/block/vdb/device");
                  },
                  "sys/block/vdb/size: Is a directory", {}},
        FaultCase{"a disk's device that fails its lookup",
                  [](const auto& root) {
                      root.write("sys/block/vdb/size", "100\n");
                      root.link("sys/block/vdb/device", "device");
                  },
                  "sys/block/vdb/device: Too many levels of symbolic links", {}},
        FaultCase{"the hidden flag that fails its read",
                  [](const auto& root) { root.folder("sys/block/sda/hidden"); }, "sys/block/sda/hidden:", {}},
        FaultCase{"the device's type that fails its read",
                  [](const auto& root) { root.folder("sys/block/sda/device/type"); }, "sys/block/sda/device/type:", {}},
        FaultCase{"no size, or a dangling device link: no disk",
                  [](const auto& root) {
                      root.folder("sys/block/vdb/device");
                      root.write("sys/block/vdc/size", "100\n");
                      root.link("sys/block/vdc/device", "../../gone");
                  },
                  nullptr, {kSda, kVda}},
        FaultCase{"a vendor that fails its read: the kernel's name, and no type",
                  [](const auto& root) { root.folder("sys/block/sda/device/vendor"); },
                  nullptr, {with(kSda, "sda", "Unspecified"), kVda}},
        FaultCase{"a rotational flag that fails its read: no type",
                  [](const auto& root) { root.folder("sys/block/sda/queue/rotational"); },
                  nullptr, {with(kSda, kSda.friendlyName.c_str(), "Unspecified"), kVda}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(KernelNameLess, TheKernelsOrderOfNames) {
    // Each name before the next: letters shorter first (sdz, then sdaa),
    // numbers by value, each kind of disk together.
    const std::vector<std::string> ordered = {"mmcblk0", "mmcblk1", "nvme2n1", "nvme2n2", "nvme2n10", "nvme10n1",
                                              "sda",     "sdb",     "sdz",     "sdaa",    "sdab",     "sdaz",
                                              "sdba",    "sdzz",    "sdaaa",   "vda",     "vdb",      "xvda"};
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(kernelNameLess(ordered[i], ordered[j]), i < j) << ordered[i] << " " << ordered[j];
    // Leading zeros: the same number, yet one order.
    EXPECT_NE(kernelNameLess("nvme01n1", "nvme1n1"), kernelNameLess("nvme1n1", "nvme01n1"));
}

TEST(ReadDisks, ListsTheDisksInTheKernelsOrder) {
    const testing::ScratchRoot root;
    for (const char* name : {"sdaa", "sdb", "sda", "sdz", "nvme10n1", "nvme2n1"}) {
        root.write(std::string("sys/block/") + name + "/size", "1000\n");
        root.write(std::string("sys/block/") + name + "/device/model", "M\n");
    }
    std::vector<std::string> names;
    for (const Disk& disk : readDisks(root.path()).disks) names.push_back(disk.name);
    EXPECT_EQ(names, (std::vector<std::string>{"nvme2n1", "nvme10n1", "sda", "sdb", "sdz", "sdaa"}));
}

}  // namespace
}  // namespace standin
