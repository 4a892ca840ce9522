#include "standin/disks.h"
#include "standin/name_order.h"

#include <algorithm>

#include <gtest/gtest.h>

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
