// The stand-in's reader of udev's dmi database: any text, no read outside
// it, and codes of WMI's table only.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/reference.h"
#include "standin/udev_dmi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    for (const standin::MemoryModule& m : standin::modulesFromUdev(raw)) {
        const int c = m.memoryType;
        ref::check(c == 0 || c == 20 || c == 21 || c == 22 || c == 24 || c == 26, "a code of WMI's table");
    }
    return 0;
}
