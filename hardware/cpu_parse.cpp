/*
 * Picks one value out of each PowerShell answer by its line position, then joins four such values
 * into the processor line.
 */
#include "hardware/cpu_parse.h"

#include "hardware/answer.h"
#include "text/white_space.h"

namespace hw {

std::optional<std::string> cpuValue(std::string_view answer) {
    int index = 0;
    // An empty answer still yields one empty line, so it gives none here, not an empty text.
    for (std::string_view line : AnswerLines(answer))
        if (index++ == 3) return std::string(text::trim(line));
    return std::nullopt;
}

std::string cpuLine(const CpuInfo& info) {
    // One present value, even an empty one, brings the full layout with its separators.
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
