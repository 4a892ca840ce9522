// The memory scan of any answer: the last index is what the counted lines
// say, and the printed line has exactly that many entries, each well formed
// from the lists, reading no entry that is not there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/reference.h"
#include "fuzz/report_line.h"
#include "hardware/memory_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const hw::MemoryReport report = hw::scanMemory(answer);

    long counted = 0;  // "Capacity" and "Speed" lines; two make a record
    for (std::string_view line : ref::lines(answer))
        if (ref::has(line, "Capacity") || ref::has(line, "Speed")) ++counted;
    ref::check(report.last == counted / 2 - 1, "the last index counts the complete records");

    const std::string Memory = hw::memoryEntries(report);
    const std::string line = hw::reportLine("Memory:", Memory);
    LineReader read(line, "Memory:");
    for (long i = 0; i <= report.last; ++i) {
        if (i > 0) read.expect(",");
        read.gib();
        read.expect("GB ");
        const std::string speed = report.Speed.at(i);
        ref::check(speed.find(':') == std::string::npos && ref::trim(speed) == speed, "speed is a field value");
        read.expect(speed);
        read.expect("Mhz ");
        const std::string generation = report.MemoryType.at(i);
        ref::check(generation.empty() || generation == "DDR2" || generation == "DDR2 FB-DIMM" ||
                       generation == "DDR3" || generation == "DDR4",
                   "generation from the table");
        read.expect(generation);
    }
    read.end();
    ref::check(Memory == line.substr(7, line.size() - 8) + (report.last >= 0 ? "," : ""),
               "the accumulator holds the entries and the final comma");
    return 0;
}
