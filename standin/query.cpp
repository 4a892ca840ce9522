/*
 * Turns a command text into a Query, and a Query into its answer. Each query goes through one
 * reader, whose result is handed to the matching formatter; a reader's error is returned with an
 * empty text. Memory and disk queries finish inside the first switch. The processor queries share
 * one read placed between two switches: the first picks the figures to read, the second the
 * layout.
 */
#include "standin/query.h"

#include <array>
#include <utility>

#include "standin/answers.h"
#include "standin/disks.h"
#include "standin/memory.h"
#include "standin/processor.h"

namespace standin {

namespace {

// The blanks are part of each key: "select  Name" with a single blank would match nothing.
constexpr std::array<std::pair<std::string_view, Query>, 6> kQueries = {{
    {"Get-WmiObject -Class Win32_Processor | Select  Name", Query::CpuName},
    {"Get-WmiObject -Class Win32_Processor | select Name |measure  | select count", Query::CpuCount},
    {"Get-WmiObject -Class Win32_Processor | select NumberOfCores", Query::CpuCores},
    {"Get-WmiObject -Class Win32_Processor | select NumberOfLogicalProcessors",
     Query::CpuLogicalProcessors},
    {"Get-WmiObject -Class Win32_PhysicalMemory -Property Capacity,Speed,MemoryType", Query::Memory},
    {"Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list", Query::Disks},
}};

}  // namespace

std::optional<Query> queryOf(std::string_view command) {
    for (const auto& [text, query] : kQueries)
        if (command == text) return query;
    return std::nullopt;
}

Answer answer(Query query, const std::string& root) {
    unsigned figures = kCounts;
    switch (query) {
        case Query::Memory: {
            const Modules modules = readModules(root);
            if (!modules.error.empty()) return {{}, modules.error};
            return {memoryAnswer(modules.modules), {}};
        }
        case Query::Disks: {
            const Disks disks = readDisks(root);
            if (!disks.error.empty()) return {{}, disks.error};
            return {diskAnswer(disks.disks), {}};
        }
        case Query::CpuName: figures = kNames; break;
        case Query::CpuCores: figures = kCores; break;
        // CpuCount and CpuLogicalProcessors keep kCounts.
        default: break;
    }
    const Processors processors = readProcessors(root, figures);
    if (!processors.error.empty()) return {{}, processors.error};
    switch (query) {
        case Query::CpuName: return {processorNameAnswer(processors.packages), {}};
        case Query::CpuCount: return {processorCountAnswer(processors.packages), {}};
        case Query::CpuCores: return {processorCoresAnswer(processors.packages), {}};
        // Only CpuLogicalProcessors gets here, as Memory and Disks have returned above. A new
        // Query value without its own cases would also land here and be answered with logical
        // processors.
        default: return {processorLogicalAnswer(processors.packages), {}};
    }
}

}  // namespace standin
