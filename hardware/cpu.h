// The processor report worker, which runs the processor probe.
#pragma once

#include <string_view>

#include "hardware/channel.h"

namespace hw {

// The worker's line where it has nothing to show, or cannot run at all.
inline constexpr std::string_view kCpuLabelLine = "CPU:\n";

// Takes its start token from `ch`, then prints the "CPU:" line.
void cpuWorker(Channel& ch) noexcept;

}  // namespace hw
