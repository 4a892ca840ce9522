// The processor probe and its report worker.
#pragma once

#include <string_view>

#include "hardware/channel.h"
#include "hardware/cpu_parse.h"

namespace hw {

// The worker's line where it has nothing to show, or cannot run at all.
inline constexpr std::string_view kCpuLabelLine = "CPU:\n";

// Asks PowerShell the four processor questions, one after another.
CpuInfo getHardwareCPUForPS();

// Takes its start token from `ch`, then prints the "CPU:" line.
void cpuWorker(Channel& ch) noexcept;

}  // namespace hw
