// A hand-built SMBIOS structure table, and memory device records to build
// others from.
#pragma once

#include <cstdint>
#include <string>

namespace standin::testing {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// SMBIOS record lengths: 2.1 has size and type, 2.3 adds the speed, 2.7
// the extended size and configured speed, 3.3 the extended speeds.
constexpr std::uint8_t kLength21 = 0x15;
constexpr std::uint8_t kLength23 = 0x1B;
constexpr std::uint8_t kLength27 = 0x22;
constexpr std::uint8_t kLength28 = 0x28;
constexpr std::uint8_t kLength33 = 0x5C;

struct Device {
    std::uint8_t length = kLength33;
    std::uint16_t size = 0;
    std::uint8_t type = 0x1A;
    std::uint16_t speed = 0;
    std::uint32_t extendedSize = 0;
    std::uint16_t configuredSpeed = 0;
    std::uint32_t extendedSpeed = 0;
};

// Sets a little-endian field where the record is long enough to hold it.
inline void put(std::string& record, std::size_t offset, std::size_t width, std::uint32_t value) {
    if (offset + width > record.size()) return;
    for (std::size_t i = 0; i < width; ++i) record[offset + i] = static_cast<char>(value >> (8 * i));
}

// A type 17 record with its strings (the device and bank locators).
inline std::string memoryDevice(const Device& d) {
    std::string record(d.length, '\0');
    record[0] = 17;
    record[1] = static_cast<char>(d.length);
    put(record, 0x02, 2, 0x1100);  // handle
    put(record, 0x0C, 2, d.size);
    put(record, 0x10, 1, 1);  // device locator: string 1
    put(record, 0x12, 1, d.type);
    put(record, 0x15, 2, d.speed);
    put(record, 0x1C, 4, d.extendedSize);
    put(record, 0x20, 2, d.configuredSpeed);
    put(record, 0x54, 4, d.extendedSpeed);
    return record + std::string("DIMM A1\0BANK 0\0\0", 16);
}

// A physical memory array (type 16) without strings, and the end of table.
inline const std::string kArray = [] {
    std::string record(0x17, '\0');
    record[0] = 16;
    record[1] = 0x17;
    return record + std::string(2, '\0');
}();
inline const std::string kEnd = std::string("\x7f\x04\xff\xfe", 4) + std::string(2, '\0');

// Two DDR4 modules (SMBIOS 3.3 and 2.7 records), an empty slot, and a
// DDR3 module in a 2.1 record, which has no speed field.
inline const std::string kTable = kArray +
                                  memoryDevice({kLength33, 0x4000, 0x1A, 3200, 0, 2933, 0}) +
                                  memoryDevice({kLength33, 0, 0x02, 0, 0, 0, 0}) +
                                  memoryDevice({kLength27, 0x7FFF, 0x1A, 2666, 32768, 2400, 0}) +
                                  memoryDevice({kLength21, 0x8000 | 512, 0x18, 0, 0, 0, 0}) + kEnd;

}  // namespace standin::testing
