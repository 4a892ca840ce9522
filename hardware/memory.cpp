#include "hardware/memory.h"

#include "console/console.h"
#include "powershell/runner.h"

namespace hw {

MemoryReport getHardwareMemoryForPS() {
    std::string menUN = ps::PSCommandOutputNoSplit(kMemoryQuery).text;  // empty on error
    return scanMemory(menUN);
}

void memoryWorker(Channel& ch, std::string& Memory) {
    ch.receive();
    Memory += memoryEntries(getHardwareMemoryForPS());
    console::writeLine(reportLine("Memory:", Memory));
}

}  // namespace hw
