// The installed memory modules, from the firmware's SMBIOS memory device
// records (type 17), or from udev's copy of them.
#pragma once

#include <string>
#include <vector>

#include "standin/memory_module.h"

namespace standin {

struct Modules {
    std::vector<MemoryModule> modules;
    std::string error;  // empty on success
};

// The modules of `root`/sys/firmware/dmi/tables/DMI where it can be read
// (root only), else of `root`/run/udev/data/+dmi:id, udev's copy of the
// same records, else none: where neither file is there, or the table is
// kept from this user and udev keeps no copy. Any other failure to read
// is the read's failure: udev's copy that is there but cannot be read,
// or the table that cannot be read, for another reason than its
// permissions, where udev keeps no copy. Each file is read up to a bound
// far past any real one, against a file that never ends; the modules in
// the part read count (whole structures and lines only).
Modules readModules(const std::string& root);

}  // namespace standin
