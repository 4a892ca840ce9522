// One installed memory module: what the SMBIOS and udev readers fill in and
// the memory answer writes out.
#pragma once

#include <cstdint>
#include <optional>

namespace standin {

struct MemoryModule {
    std::optional<std::uint64_t> capacity;  // bytes; none where the firmware does not know
    std::optional<std::uint32_t> speed;     // rated speed in MT/s; none where unknown
    int memoryType = 0;                     // Win32_PhysicalMemory's MemoryType code

    bool operator==(const MemoryModule&) const = default;
};

}  // namespace standin
