// The firmware's SMBIOS structure table (the bytes of
// /sys/firmware/dmi/tables/DMI): its memory device records (type 17).
#pragma once

#include <string_view>
#include <vector>

#include "standin/memory_module.h"

namespace standin {

// The installed modules of the table, in table order. Empty slots are
// skipped, and so are records shorter than SMBIOS 2.1's (0x15 bytes), as
// dmidecode skips them. Later fields that a record is too short to hold
// count as unknown, and the walk stops at the first structure that does
// not fit in the bytes.
std::vector<MemoryModule> modulesFromSmbios(std::string_view table);

}  // namespace standin
