// The stand-in's /sys/block reader over a tree built from the input: block
// devices with a size, a rotational flag, a model and a hidden flag. It
// reads only what is there, lists the disks in the kernel's order of
// names, and each disk's size is its sectors times 512 bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/reference.h"
#include "standin/disks.h"
#include "standin/name_order.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = fs::temp_directory_path() / ("hwglance-fuzz-sysblock-" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const fs::path block = root / "sys/block";
    fs::create_directories(block);

    FuzzedDataProvider in(data, size);
    static const char* const kNames[] = {"sda", "sdb", "sdaa", "nvme0n1", "nvme10n1", "nvme2n1", "vda",
                                         "loop0", "sr0", "zram0", "mmcblk0", "mmcblk0boot0", "dm-0", "md0"};
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        const fs::path dev = block / in.PickValueInArray(kNames);
        fs::create_directories(dev);
        auto write = [&](const fs::path& file, const std::string& text) {
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << text;
        };
        if (in.ConsumeBool()) write(dev / "size", in.ConsumeBool() ? std::to_string(in.ConsumeIntegral<std::uint64_t>())
                                                                    : in.ConsumeRandomLengthString(24));
        if (in.ConsumeBool()) write(dev / "queue/rotational", in.ConsumeRandomLengthString(3));
        if (in.ConsumeBool()) write(dev / "device/model", in.ConsumeRandomLengthString(40));
        if (in.ConsumeBool()) write(dev / "device/vendor", in.ConsumeRandomLengthString(10));
        if (in.ConsumeBool()) write(dev / "hidden", in.ConsumeRandomLengthString(2));
    }

    const standin::Disks disks = standin::readDisks(root);
    for (std::size_t i = 0; i < disks.disks.size(); ++i) {
        const standin::Disk& d = disks.disks[i];
        if (i > 0)
            ref::check(standin::kernelNameLess(disks.disks[i - 1].name, d.name), "disks in the kernel's order of names");
        ref::check(d.mediaType == "SSD" || d.mediaType == "HDD" || d.mediaType == "Unspecified", "a media type");
        ref::check(d.size % 512 == 0, "a size in whole sectors");
    }
    fs::remove_all(root, ignored);
    return 0;
}
