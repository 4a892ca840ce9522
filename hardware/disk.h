// The disk report worker, which runs the disk probe.
#pragma once

#include <string>

#include "hardware/channel.h"

namespace hw {

// Takes its start token from `ch`, then prints the "Disk:" line, laid out
// in `Disk`, which it alone uses.
void diskWorker(Channel& ch, std::string& Disk) noexcept;

}  // namespace hw
