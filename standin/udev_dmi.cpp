#include "standin/udev_dmi.h"

#include <cstdint>
#include <map>
#include <optional>

#include "standin/memory_types.h"
#include "standin/values.h"

namespace standin {

namespace {

struct UdevDevice {
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> speed;
    int memoryType = 0;
    bool present = true;
};

}  // namespace

std::vector<MemoryModule> modulesFromUdev(std::string_view database) {
    constexpr std::string_view kPrefix = "E:MEMORY_DEVICE_";
    std::map<unsigned, UdevDevice> devices;
    while (!database.empty()) {
        const std::size_t lf = database.find('\n');
        std::string_view line = database.substr(0, lf);
        database = lf == std::string_view::npos ? std::string_view{} : database.substr(lf + 1);
        if (!line.starts_with(kPrefix)) continue;
        line.remove_prefix(kPrefix.size());
        const std::size_t underscore = line.find('_');
        const std::size_t equals = line.find('=');
        if (underscore == std::string_view::npos || equals == std::string_view::npos || equals < underscore)
            continue;
        const auto index = parseNumber<unsigned>(line.substr(0, underscore));
        if (!index) continue;
        const std::string_view key = line.substr(underscore + 1, equals - underscore - 1);
        const std::string_view value = trimAscii(line.substr(equals + 1));
        UdevDevice& device = devices[*index];
        // _CONFIGURED_SPEED_MTS is the speed the board runs the module at;
        // Win32_PhysicalMemory's Speed is the module's rated one.
        if (key == "SIZE") device.size = parseNumber<std::uint64_t>(value);
        else if (key == "SPEED_MTS") device.speed = parseNumber<std::uint32_t>(value);
        else if (key == "TYPE") device.memoryType = wmiMemoryTypeNamed(value);
        else if (key == "PRESENT") device.present = value != "0";
    }
    std::vector<MemoryModule> modules;
    // systemd's dmi_memory_id writes _PRESENT=0 for an empty slot (a size
    // word of 0) and no _SIZE; a _SIZE of 0 is a module whose firmware gives
    // it no size (0 KiB, or an extended size of 0), which the table path
    // lists too.
    for (const auto& [index, device] : devices) {
        if (!device.present) continue;
        MemoryModule module;
        module.capacity = device.size;
        if (device.speed != std::uint32_t{0}) module.speed = device.speed;
        module.memoryType = device.memoryType;
        modules.push_back(module);
    }
    return modules;
}

}  // namespace standin
