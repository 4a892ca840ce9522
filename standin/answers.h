// The answers to the six queries, in the layouts Windows PowerShell
// writes them in (layouts.h). Pure: values in, answer text out.
#pragma once

#include <string>
#include <vector>

#include "standin/disks.h"
#include "standin/memory_module.h"
#include "standin/package.h"

namespace standin {

// The answers to the four Win32_Processor queries: one table row per
// package, the count a single row.
std::string processorNameAnswer(const std::vector<Package>& packages);
std::string processorCountAnswer(const std::vector<Package>& packages);
std::string processorCoresAnswer(const std::vector<Package>& packages);
std::string processorLogicalAnswer(const std::vector<Package>& packages);

// Win32_PhysicalMemory objects with Capacity, MemoryType and Speed, the
// other properties as a query for only these leaves them.
std::string memoryAnswer(const std::vector<MemoryModule>& modules);

// One MediaType, FriendlyName, Size list per disk.
std::string diskAnswer(const std::vector<Disk>& disks);

}  // namespace standin
