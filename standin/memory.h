// The installed memory modules, from the firmware's SMBIOS memory device
// records (type 17), or from udev's copy of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct MemoryModule {
    std::optional<std::uint64_t> capacity;  // bytes; none where the firmware does not know
    std::optional<std::uint32_t> speed;     // rated speed in MT/s; none where unknown
    int memoryType = 0;                     // Win32_PhysicalMemory's MemoryType code

    bool operator==(const MemoryModule&) const = default;
};

// WMI's MemoryType code for an SMBIOS memory type (0x1A, DDR4, is 26);
// 0 for the types WMI's table lacks, DDR5 among them.
int wmiMemoryType(std::uint8_t smbiosType);

// The installed modules of an SMBIOS structure table (the bytes of
// /sys/firmware/dmi/tables/DMI), in table order. Empty slots are skipped,
// and so are records shorter than SMBIOS 2.1's (0x15 bytes), as dmidecode
// skips them. Later fields that a record is too short to hold count as
// unknown, and the walk stops at the first structure that does not fit in
// the bytes.
std::vector<MemoryModule> modulesFromSmbios(std::string_view table);

// The installed modules that udev's dmi database lists
// (E:MEMORY_DEVICE_<n>_SIZE=..., _SPEED_MTS, _TYPE, _PRESENT), by <n>:
// every record but those of _PRESENT=0, a size of 0 included.
std::vector<MemoryModule> modulesFromUdev(std::string_view database);

// How much of each file readModules reads: far past any real table, a
// bound only against a file that never ends. A longer file gives the
// modules in its first bytes (whole structures and lines only).
inline constexpr std::size_t kDmiTableBound = std::size_t{64} << 20;
inline constexpr std::size_t kUdevDatabaseBound = std::size_t{16} << 20;

// The modules of `root`/sys/firmware/dmi/tables/DMI where it can be read
// (root only), else of `root`/run/udev/data/+dmi:id, else none.
std::vector<MemoryModule> readModules(const std::string& root);

}  // namespace standin
