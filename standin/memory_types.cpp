#include "standin/memory_types.h"

namespace standin {

namespace {

struct MemoryType {
    std::uint8_t smbios;    // the SMBIOS memory device's type byte
    std::string_view name;  // udev's name for it, as dmidecode names it
    int wmi;                // Win32_PhysicalMemory's MemoryType
};

constexpr MemoryType kTypes[] = {
    {0x12, "DDR", 20},
    {0x13, "DDR2", 21},
    {0x14, "DDR2 FB-DIMM", 22},
    {0x18, "DDR3", 24},
    {0x1A, "DDR4", 26},
};

}  // namespace

int wmiMemoryType(std::uint8_t smbiosType) {
    for (const MemoryType& type : kTypes)
        if (type.smbios == smbiosType) return type.wmi;
    return 0;
}

int wmiMemoryTypeNamed(std::string_view name) {
    for (const MemoryType& type : kTypes)
        if (type.name == name) return type.wmi;
    return 0;
}

}  // namespace standin
