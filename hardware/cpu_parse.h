// The processor line: four answers of Win32_Processor queries, each holding
// its value on the fourth answer line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hw {

inline constexpr std::string_view kCpuNameQuery =
    "Get-WmiObject -Class Win32_Processor | Select  Name";
inline constexpr std::string_view kCpuCountQuery =
    "Get-WmiObject -Class Win32_Processor | select Name |measure  | select count";
inline constexpr std::string_view kCpuCoresQuery =
    "Get-WmiObject -Class Win32_Processor | select NumberOfCores";
inline constexpr std::string_view kCpuLogicalProcessorsQuery =
    "Get-WmiObject -Class Win32_Processor | select NumberOfLogicalProcessors";

// The values, trimmed; none where the answer has no fourth line.
struct CpuInfo {
    std::optional<std::string> cpuCount;
    std::optional<std::string> cpuName;
    std::optional<std::string> cpuCores;
    std::optional<std::string> cpuLogicalProcessors;
};

// The answer's fourth line, trimmed, or none where there is no such line.
std::optional<std::string> cpuValue(std::string_view answer);

// "CPU:<count> * <name> <cores>核 <threads>线程\n"; a missing value is the
// empty text, and with all four missing the line is the label alone.
std::string cpuLine(const CpuInfo& info);

}  // namespace hw
