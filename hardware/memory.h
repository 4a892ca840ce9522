// The memory report worker, which runs the memory probe.
#pragma once

#include <string>

#include "hardware/channel.h"

namespace hw {

// Takes its start token from `ch`, then prints the "Memory:" line, laid out
// in `Memory`, which it alone uses.
void memoryWorker(Channel& ch, std::string& Memory) noexcept;

}  // namespace hw
