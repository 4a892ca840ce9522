#include "standin/memory.h"

#include <map>
#include <string>

#include "standin/files.h"

namespace standin {

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;

// Offsets of the memory device record's fields, and the SMBIOS version
// whose records first hold each of them: older, shorter records lack it.
constexpr std::size_t kSize = 0x0C;           // word, SMBIOS 2.1
constexpr std::size_t kMemoryType = 0x12;     // byte, 2.1
constexpr std::size_t kSpeed = 0x15;          // word, 2.3
constexpr std::size_t kExtendedSize = 0x1C;   // dword, 2.7
constexpr std::size_t kExtendedSpeed = 0x54;  // dword, 3.3

// dmidecode lists nothing of a memory device record shorter than SMBIOS
// 2.1's: such a record is no module.
constexpr std::size_t kShortestMemoryDevice = 0x15;

constexpr std::uint8_t kMemoryDevice = 17;
constexpr std::uint8_t kEndOfTable = 127;

// Little-endian fields of one record; a field that the record is too short
// to hold is none.
struct Record {
    std::string_view bytes;

    std::optional<std::uint32_t> get(std::size_t offset, std::size_t width) const {
        if (offset + width > bytes.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = width; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    }
};

std::optional<std::uint64_t> capacityOf(const Record& record, std::uint32_t size) {
    if (size == 0xFFFF) return std::nullopt;
    if (size == 0x7FFF) {
        // Before SMBIOS 2.7 there is no extended size, and 0x7FFF is just
        // 32767 MiB.
        if (const auto extended = record.get(kExtendedSize, 4)) {
            const std::uint32_t mib = *extended & 0x7FFFFFFF;
            if (mib == 0) return std::nullopt;
            return mib * kMiB;
        }
    }
    if (size & 0x8000) return (size & 0x7FFF) * kKiB;
    return size * kMiB;
}

std::optional<std::uint32_t> speedOf(const Record& record) {
    const auto speed = record.get(kSpeed, 2);
    if (!speed || *speed == 0) return std::nullopt;
    if (*speed != 0xFFFF) return speed;
    const auto extended = record.get(kExtendedSpeed, 4);
    if (!extended || (*extended & 0x7FFFFFFF) == 0) return std::nullopt;
    return *extended & 0x7FFFFFFF;
}

// The module a memory device record describes; none for an empty slot or
// a record too short to say.
std::optional<MemoryModule> moduleOf(const Record& record) {
    if (record.bytes.size() < kShortestMemoryDevice) return std::nullopt;
    const auto size = record.get(kSize, 2);
    if (!size || *size == 0) return std::nullopt;
    MemoryModule module;
    module.capacity = capacityOf(record, *size);
    module.speed = speedOf(record);
    if (const auto type = record.get(kMemoryType, 1))
        module.memoryType = wmiMemoryType(static_cast<std::uint8_t>(*type));
    return module;
}

int wmiMemoryTypeNamed(std::string_view name) {
    if (name == "DDR") return 20;
    if (name == "DDR2") return 21;
    if (name == "DDR2 FB-DIMM") return 22;
    if (name == "DDR3") return 24;
    if (name == "DDR4") return 26;
    return 0;
}

struct UdevDevice {
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> speed;
    int memoryType = 0;
    bool present = true;
};

}  // namespace

int wmiMemoryType(std::uint8_t smbiosType) {
    switch (smbiosType) {
        case 0x12: return 20;  // DDR
        case 0x13: return 21;  // DDR2
        case 0x14: return 22;  // DDR2 FB-DIMM
        case 0x18: return 24;  // DDR3
        case 0x1A: return 26;  // DDR4
        default: return 0;
    }
}

std::vector<MemoryModule> modulesFromSmbios(std::string_view table) {
    std::vector<MemoryModule> modules;
    std::size_t at = 0;
    // Each structure: type, length of its formatted part (the header
    // included), handle, the rest of the formatted part, then its strings,
    // ended by a double NUL.
    while (table.size() - at >= 4) {
        const auto type = static_cast<std::uint8_t>(table[at]);
        const std::size_t length = static_cast<unsigned char>(table[at + 1]);
        if (length < 4 || length > table.size() - at) break;
        if (type == kEndOfTable) break;
        if (type == kMemoryDevice) {
            if (auto module = moduleOf(Record{table.substr(at, length)})) modules.push_back(*module);
        }
        const std::size_t strings = table.find(std::string_view("\0\0", 2), at + length);
        if (strings == std::string_view::npos) break;
        at = strings + 2;
    }
    return modules;
}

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

std::vector<MemoryModule> readModules(const std::string& root) {
    // A table cut at the bound ends in a structure that does not fit, where
    // the walk stops.
    const FileText table = readFile(joinPath(root, "sys/firmware/dmi/tables/DMI"), kDmiTableBound);
    if (table.error.empty() && !table.bytes.empty()) return modulesFromSmbios(table.bytes);
    FileText database = readFile(joinPath(root, "run/udev/data/+dmi:id"), kUdevDatabaseBound);
    if (!database.error.empty()) return {};
    // A line cut at the bound would give a wrong figure ("SIZE=1717" of
    // 17179869184): only whole lines count.
    if (!database.whole) database.bytes.resize(database.bytes.rfind('\n') + 1);
    return modulesFromUdev(database.bytes);
}

}  // namespace standin
