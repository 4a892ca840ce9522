// The processor report worker, which runs the processor probe.
#pragma once

#include "hardware/channel.h"

namespace hw {

// Takes its start token from `ch`, then prints the "CPU:" line.
void cpuWorker(Channel& ch) noexcept;

}  // namespace hw
