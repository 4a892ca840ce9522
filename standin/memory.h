// The installed memory modules, from the firmware's SMBIOS memory device
// records (type 17), or from udev's copy of them.
#pragma once

#include <string>
#include <vector>

#include "standin/memory_module.h"

namespace standin {

// The modules of `root`/sys/firmware/dmi/tables/DMI where it can be read
// (root only), else of `root`/run/udev/data/+dmi:id, else none. Each
// file is read up to a bound far past any real one, against a file that
// never ends; the modules in the part read count (whole structures and
// lines only).
std::vector<MemoryModule> readModules(const std::string& root);

}  // namespace standin
