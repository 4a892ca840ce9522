/*
 * Reads the memory answer in one pass, storing values under the current record number, and formats
 * the completed records.
 */
#include "hardware/memory_parse.h"

namespace hw {

namespace {

// The generation name of a memory-type code ("26" is DDR4), or the empty
// text for any other code.
std::string_view memoryGeneration(std::string_view code) {
    if (code == "21") return "DDR2";
    if (code == "22") return "DDR2 FB-DIMM";
    if (code == "24") return "DDR3";
    if (code == "26") return "DDR4";
    return {};
}

}  // namespace

MemoryReport scanMemory(std::string_view menUN) {
    MemoryReport report;
    int c = 0;
    long j = 0;
    for (std::string_view line : AnswerLines(menUN)) {
        if (line.find("Capacity") != std::string_view::npos) {
            // "Capacity : 17179869184" is stored as 16.
            report.Capacity.store(j, wholeGiB(fieldValue(line)));
            ++c;
        } else if (line.find("Speed") != std::string_view::npos) {
            report.Speed.store(j, std::string(fieldValue(line)));
            ++c;
        } else if (line.find("MemoryType") != std::string_view::npos) {
            // Not counted, so a record completes without it; to land in the same record, this line
            // must come before the second counted one.
            report.MemoryType.store(j, std::string(memoryGeneration(fieldValue(line))));
        }
        // c counts hits, not distinct names, so two Capacity lines would also complete a record.
        if (c == 2) {
            c = 0;
            ++j;
        }
    }
    report.last = j - 1;
    return report;
}

std::string memoryEntries(const MemoryReport& report) {
    std::string entries;
    // Values stored for an unfinished record lie past last and are left out.
    for (long i = 0; i <= report.last; ++i) {
        entries += std::to_string(report.Capacity.at(i));
        entries += "GB ";
        entries += report.Speed.at(i);
        entries += "Mhz ";
        entries += report.MemoryType.at(i);
        entries += ',';
    }
    return entries;
}

}  // namespace hw
