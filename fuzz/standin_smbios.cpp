// The stand-in's SMBIOS reader. Any bytes: no read outside them, and every
// module has a memory-type code of WMI's table. A table built from known
// memory devices (SMBIOS 2.1 to 3.3 record lengths, and shorter ones)
// among other structures with strings reads back as exactly those modules,
// by the SMBIOS rules for sizes and speeds; and the stand-in's answer for
// them, read by the tool's memory scan, gives back their GiB, speeds and
// generations.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/reference.h"
#include "hardware/memory_parse.h"
#include "standin/answers.h"
#include "standin/smbios.h"

namespace {

void put(std::string& record, std::size_t offset, std::size_t width, std::uint32_t value) {
    if (offset + width > record.size()) return;
    for (std::size_t i = 0; i < width; ++i) record[offset + i] = static_cast<char>(value >> (8 * i));
}

// Strings of a structure: each ended by a NUL, the set by one more.
std::string strings(FuzzedDataProvider& in) {
    std::string set;
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        std::string s = in.ConsumeRandomLengthString(12);
        std::erase(s, '\0');
        if (!s.empty()) set += s + '\0';
    }
    return set.empty() ? std::string(2, '\0') : set + '\0';
}

struct Expected {
    std::optional<std::uint64_t> capacity;
    std::optional<std::uint32_t> speed;
    int code;
};

int wmiCode(std::uint8_t smbiosType) {
    switch (smbiosType) {
        case 0x12: return 20;
        case 0x13: return 21;
        case 0x14: return 22;
        case 0x18: return 24;
        case 0x1A: return 26;
        default: return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    for (const standin::MemoryModule& m : standin::modulesFromSmbios(raw)) {
        const int c = m.memoryType;
        ref::check(c == 0 || c == 20 || c == 21 || c == 22 || c == 24 || c == 26, "a code of WMI's table");
    }

    FuzzedDataProvider in(data, size);
    // Records shorter than SMBIOS 2.1's (0x15) are no modules.
    static const std::uint8_t kLengths[] = {0x0E, 0x14, 0x15, 0x1B, 0x22, 0x28, 0x5C};
    static const std::uint8_t kTypes[] = {0x02, 0x12, 0x13, 0x14, 0x18, 0x1A, 0x22, 0x23};
    std::string table;
    std::vector<Expected> expected;
    for (int n = in.ConsumeIntegralInRange(0, 10); n > 0; --n) {
        if (in.ConsumeBool()) {  // some other structure: BIOS, system, array...
            const auto length = in.ConsumeIntegralInRange<std::uint8_t>(4, 0x60);
            std::string record = in.ConsumeBytesAsString(length);
            record.resize(length, '\0');
            record[0] = static_cast<char>(in.ConsumeIntegralInRange(0, 126));
            if (record[0] == 17) record[0] = 16;
            record[1] = static_cast<char>(length);
            table += record + strings(in);
            continue;
        }
        const std::uint8_t length = in.PickValueInArray(kLengths);
        std::string record(length, '\0');
        record[0] = 17;
        record[1] = static_cast<char>(length);
        const auto sizeField = in.ConsumeBool() ? in.PickValueInArray<std::uint16_t>({0, 0x7FFF, 0xFFFF, 0x8200})
                                                : in.ConsumeIntegral<std::uint16_t>();
        const auto type = in.PickValueInArray(kTypes);
        const auto speedField = in.ConsumeBool() ? in.PickValueInArray<std::uint16_t>({0, 0xFFFF})
                                                 : in.ConsumeIntegral<std::uint16_t>();
        const auto extendedSize = in.ConsumeIntegral<std::uint32_t>();
        const auto extendedSpeed = in.ConsumeIntegral<std::uint32_t>();
        put(record, 0x0C, 2, sizeField);
        put(record, 0x12, 1, type);
        put(record, 0x15, 2, speedField);
        put(record, 0x1C, 4, extendedSize);
        put(record, 0x54, 4, extendedSpeed);
        table += record + strings(in);
        if (sizeField == 0 || length < 0x15) continue;  // an empty slot, or too short to tell

        Expected e{std::nullopt, std::nullopt, wmiCode(type)};
        if (sizeField == 0x7FFF && length >= 0x20) {
            if ((extendedSize & 0x7FFFFFFF) != 0) e.capacity = std::uint64_t{extendedSize & 0x7FFFFFFF} << 20;
        } else if (sizeField != 0xFFFF) {
            e.capacity = sizeField & 0x8000 ? std::uint64_t{sizeField & 0x7FFFu} << 10 : std::uint64_t{sizeField} << 20;
        }
        if (length >= 0x17 && speedField != 0) {
            if (speedField != 0xFFFF) e.speed = speedField;
            else if (length >= 0x58 && (extendedSpeed & 0x7FFFFFFF) != 0) e.speed = extendedSpeed & 0x7FFFFFFF;
        }
        expected.push_back(e);
    }
    table += std::string("\x7f\x04\xff\xfe\0\0", 6);
    if (in.ConsumeBool()) table += in.ConsumeRemainingBytesAsString();  // after the end: never read

    const std::vector<standin::MemoryModule> modules = standin::modulesFromSmbios(table);
    ref::check(modules.size() == expected.size(), "one module per filled slot");
    for (std::size_t i = 0; i < modules.size(); ++i) {
        ref::check(modules[i].capacity == expected[i].capacity, "capacity by the SMBIOS rules");
        ref::check(modules[i].speed == expected[i].speed, "speed by the SMBIOS rules");
        ref::check(modules[i].memoryType == expected[i].code, "WMI code of the SMBIOS type");
    }

    // The stand-in's answer, as the tool reads it.
    const hw::MemoryReport report = hw::scanMemory(standin::memoryAnswer(modules));
    ref::check(report.last == static_cast<long>(modules.size()) - 1, "the tool sees every module");
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const long at = static_cast<long>(i);
        const auto& m = modules[i];
        ref::check(report.Capacity.at(at) == static_cast<std::int64_t>(m.capacity.value_or(0) >> 30),
                   "the tool reads the module's GiB");
        ref::check(report.Speed.at(at) == (m.speed ? std::to_string(*m.speed) : ""), "the tool reads the speed");
        ref::check(report.MemoryType.at(at) == ref::generation(m.memoryType), "the tool reads the generation");
    }
    return 0;
}
