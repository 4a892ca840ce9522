#include "hardware/cpu_parse.h"

#include "hardware/text.h"

namespace hw {

std::optional<std::string> cpuValue(std::string_view answer) {
    std::vector<std::string_view> lines = answerLines(answer);
    if (lines.size() < 4) return std::nullopt;
    return std::string(trim(lines[3]));
}

std::string cpuLine(const CpuInfo& info) {
    if (!info.cpuCount && !info.cpuName && !info.cpuCores && !info.cpuLogicalProcessors)
        return "CPU:\n";
    std::string cpu = info.cpuCount.value_or("");
    cpu += " * ";
    cpu += info.cpuName.value_or("");
    cpu += ' ';
    cpu += info.cpuCores.value_or("");
    cpu += "核 ";
    cpu += info.cpuLogicalProcessors.value_or("");
    cpu += "线程";
    return "CPU:" + cpu + "\n";
}

}  // namespace hw
