#include "hardware/memory.h"

#include "hardware/worker.h"
#include "powershell/runner.h"

namespace hw {

MemoryReport getHardwareMemoryForPS() {
    std::string menUN = ps::PSCommandOutputNoSplit(kMemoryQuery).text;  // empty on error
    return scanMemory(menUN);
}

void memoryWorker(Channel& ch, std::string& Memory) noexcept {
    printLine(kMemoryLabelLine, [&] {
        ch.receive();
        Memory += memoryEntries(getHardwareMemoryForPS());
        return reportLine("Memory:", Memory);
    });
}

}  // namespace hw
