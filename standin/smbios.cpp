#include "standin/smbios.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "standin/memory_types.h"

namespace standin {

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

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

}  // namespace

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

}  // namespace standin
