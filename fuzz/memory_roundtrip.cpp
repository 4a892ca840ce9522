// Modules of known capacity, speed and memory-type code, written as a
// Win32_PhysicalMemory answer with extra lines mixed in, read back as
// exactly those values, and the line shows exactly those modules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/layout.h"
#include "fuzz/reference.h"
#include "hardware/memory_parse.h"

namespace {

// An empty capacity or speed is written as a property with no value and must read back as 0 GiB or
// as empty text.
struct Module {
    std::optional<std::uint64_t> capacity;
    std::optional<std::uint32_t> speed;
    int code;
};

std::string text(const auto& value) { return value ? std::to_string(*value) : std::string(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Zero modules is a valid case: the report's last index is then -1 and the line is the label
    // alone.
    std::vector<Module> modules(in.ConsumeIntegralInRange<std::size_t>(0, 12));
    static const int kCodes[] = {0, 1, 2, 20, 21, 22, 24, 26, 34, 35};
    for (Module& m : modules) {
        if (in.ConsumeIntegralInRange(0, 7) > 0) m.capacity = in.ConsumeIntegral<std::uint64_t>();
        if (in.ConsumeIntegralInRange(0, 7) > 0) m.speed = in.ConsumeIntegral<std::uint32_t>();
        // Half the codes come from the list, because a random int would hardly ever hit 21, 22, 24
        // or 26, the ones that have a generation name.
        m.code = in.ConsumeBool() ? in.PickValueInArray(kCodes) : in.ConsumeIntegral<int>();
    }

    // Extra lines must hold none of these names: the scan counts lines with Capacity or Speed, two
    // to a record, so a stray one would shift every later module.
    ListAnswer answer(in, {"Capacity", "Speed", "MemoryType"});
    for (const Module& m : modules) {
        std::vector<Property> object = {{"__GENUS", "2"}, {"__CLASS", "Win32_PhysicalMemory"}, {"__PATH", ""}};
        Property capacity{"Capacity", text(m.capacity)}, type{"MemoryType", std::to_string(m.code)},
            speed{"Speed", text(m.speed)};
        // Capacity and Speed in either order; MemoryType before the second.
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0: object.insert(object.end(), {capacity, type, speed}); break;
            case 1: object.insert(object.end(), {speed, type, capacity}); break;
            case 2: object.insert(object.end(), {type, capacity, speed}); break;
            default: object.insert(object.end(), {type, speed, capacity}); break;
        }
        object.push_back({"PSComputerName", ""});
        answer.object(object);
    }
    const std::string menUN = answer.finish();

    const hw::MemoryReport report = hw::scanMemory(menUN);
    // The cast comes before the subtraction, since an unsigned size of 0 would wrap instead of
    // giving -1.
    ref::check(report.last == static_cast<long>(modules.size()) - 1, "one record per module");
    std::string expected;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Module& m = modules[i];
        const long at = static_cast<long>(i);
        ref::check(report.Capacity.at(at) == expectedGiB(m.capacity.value_or(0)), "capacity reads back");
        ref::check(report.Speed.at(at) == text(m.speed), "speed reads back");
        ref::check(report.MemoryType.at(at) == ref::generation(m.code), "generation reads back");
        // For example, 17179869184 bytes, speed 3200 and code 26 add "16GB 3200Mhz DDR4,", while a
        // module with neither value and code 0 adds "0GB Mhz ,".
        expected += std::to_string(expectedGiB(m.capacity.value_or(0))) + "GB " + text(m.speed) + "Mhz " +
                    ref::generation(m.code) + ",";
    }
    // reportLine drops the accumulator's final comma, so the expected text loses its own; pop_back
    // on an empty string would be undefined.
    if (!expected.empty()) expected.pop_back();
    ref::check(hw::reportLine("Memory:", hw::memoryEntries(report)) == "Memory:" + expected + "\n",
               "the line shows the modules");
    return 0;
}
