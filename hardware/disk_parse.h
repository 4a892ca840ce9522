// The disk line: the property lines of a Get-PhysicalDisk list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hardware/answer.h"

namespace hw {

inline constexpr std::string_view kDiskQuery =
    "Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list";

struct DiskReport {
    ReportList<std::int64_t> Sizen;  // whole GiB
    ReportList<std::string> MediaType;
    long last = -1;  // index of the last complete record
};

// A record is complete after three of its "MediaType", "FriendlyName" and
// "Size" lines, in any order; a line is taken as the first of these names
// it holds.
DiskReport scanDisks(std::string_view diskUN);

// "<GiB>GB <media type>," for each complete record, in order.
std::string diskEntries(const DiskReport& report);

}  // namespace hw
