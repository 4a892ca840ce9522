// The memory line: the property lines of a Win32_PhysicalMemory answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hardware/answer.h"

namespace hw {

inline constexpr std::string_view kMemoryQuery =
    "Get-WmiObject -Class Win32_PhysicalMemory -Property Capacity,Speed,MemoryType";

struct MemoryReport {
    ReportList<std::int64_t> Capacity;  // whole GiB
    ReportList<std::string> Speed;
    ReportList<std::string> MemoryType;  // generation name
    long last = -1;                      // index of the last complete record
};

// A record is complete after its "Capacity" and "Speed" lines; a
// "MemoryType" line belongs to the record open when it comes.
MemoryReport scanMemory(std::string_view menUN);

// "<GiB>GB <speed>Mhz <generation>," for each complete record, in order.
std::string memoryEntries(const MemoryReport& report);

}  // namespace hw
