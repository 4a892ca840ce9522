// The processor probe and its report worker.
#pragma once

#include "hardware/channel.h"
#include "hardware/cpu_parse.h"

namespace hw {

// Asks PowerShell the four processor questions, one after another.
CpuInfo getHardwareCPUForPS();

// Takes its start token from `ch`, then prints the "CPU:" line.
void cpuWorker(Channel& ch) noexcept;

}  // namespace hw
