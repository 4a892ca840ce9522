#include "hardware/cpu.h"

#include "hardware/cpu_parse.h"
#include "hardware/worker.h"
#include "powershell/runner.h"

namespace hw {

namespace {

std::optional<std::string> ask(std::string_view query) {
    return cpuValue(ps::PSCommandOutputNoSplit(query).text);  // errors leave the text empty
}

// Asks PowerShell the four processor questions, one after another.
CpuInfo getHardwareCPUForPS() {
    CpuInfo info;
    info.cpuName = ask(kCpuNameQuery);
    info.cpuCount = ask(kCpuCountQuery);
    info.cpuCores = ask(kCpuCoresQuery);
    info.cpuLogicalProcessors = ask(kCpuLogicalProcessorsQuery);
    return info;
}

}  // namespace

void cpuWorker(Channel& ch) noexcept {
    printLine(kCpuLabelLine, [&ch] {
        ch.receive();
        return cpuLine(getHardwareCPUForPS());
    });
}

}  // namespace hw
