// The installed memory modules, from the firmware's SMBIOS memory device
// records (type 17), or from udev's copy of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct MemoryModule {
    std::optional<std::uint64_t> capacity;  // bytes; none where the firmware does not know
    std::optional<std::uint32_t> speed;     // rated speed in MT/s; none where unknown
    int memoryType = 0;                     // Win32_PhysicalMemory's MemoryType code

    bool operator==(const MemoryModule&) const = default;
};

// The modules of `root`/sys/firmware/dmi/tables/DMI where it can be read
// (root only), else of `root`/run/udev/data/+dmi:id, else none. Each
// file is read up to a bound far past any real one, against a file that
// never ends; the modules in the part read count (whole structures and
// lines only).
std::vector<MemoryModule> readModules(const std::string& root);

}  // namespace standin
