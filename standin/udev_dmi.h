// udev's database of the firmware's dmi data (/run/udev/data/+dmi:id),
// which anyone may read: its memory device lines.
#pragma once

#include <string_view>
#include <vector>

#include "standin/memory_module.h"

namespace standin {

// The installed modules that the database lists
// (E:MEMORY_DEVICE_<n>_SIZE=..., _SPEED_MTS, _TYPE, _PRESENT), by <n>:
// every record but those of _PRESENT=0, a size of 0 included.
std::vector<MemoryModule> modulesFromUdev(std::string_view database);

}  // namespace standin
