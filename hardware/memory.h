// The memory report worker, which runs the memory probe.
#pragma once

#include <string>
#include <string_view>

#include "hardware/channel.h"

namespace hw {

// The worker's line where it has nothing to show, or cannot run at all.
inline constexpr std::string_view kMemoryLabelLine = "Memory:\n";

// Takes its start token from `ch`, then prints the "Memory:" line, laid out
// in `Memory`, which it alone uses.
void memoryWorker(Channel& ch, std::string& Memory) noexcept;

}  // namespace hw
