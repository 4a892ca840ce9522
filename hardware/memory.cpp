/*
 * Waits for the start token, runs the memory query and lays out the answer as the printed line.
 */
#include "hardware/memory.h"

#include "hardware/memory_parse.h"
#include "hardware/worker.h"
#include "powershell/runner.h"

namespace hw {

namespace {

MemoryReport getHardwareMemoryForPS() {
    std::string menUN = ps::PSCommandOutputNoSplit(kMemoryQuery).text;  // empty on error
    return scanMemory(menUN);
}

}  // namespace

void memoryWorker(Channel& ch, std::string& Memory) noexcept {
    printLine(kMemoryLabelLine, [&] {
        // Blocks until a sender hands over the token, so the query cannot start earlier.
        ch.receive();
        Memory += memoryEntries(getHardwareMemoryForPS());
        return reportLine("Memory:", Memory);
    });
}

}  // namespace hw
