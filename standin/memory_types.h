// Memory generations by Win32_PhysicalMemory's MemoryType codes: the
// types WMI has a code for, as the firmware's SMBIOS records and udev's
// dmi database name them.
#pragma once

#include <cstdint>
#include <string_view>

namespace standin {

// WMI's MemoryType code for an SMBIOS memory type (0x1A, DDR4, is 26);
// 0 for the types WMI's table lacks, DDR5 among them.
int wmiMemoryType(std::uint8_t smbiosType);

// The same for the name udev gives the type ("DDR4" is 26).
int wmiMemoryTypeNamed(std::string_view name);

}  // namespace standin
