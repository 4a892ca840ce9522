// The memory probe and its report worker.
#pragma once

#include <string>

#include "hardware/channel.h"
#include "hardware/memory_parse.h"

namespace hw {

MemoryReport getHardwareMemoryForPS();

// Takes its start token from `ch`, then prints the "Memory:" line, laid out
// in `Memory`, which it alone uses.
void memoryWorker(Channel& ch, std::string& Memory) noexcept;

}  // namespace hw
