// The disk probe and its report worker.
#pragma once

#include <string>

#include "hardware/channel.h"
#include "hardware/disk_parse.h"

namespace hw {

DiskReport getHardwareHardDiskForPS();

// Takes its start token from `ch`, then prints the "Disk:" line, laid out
// in `Disk`, which it alone uses.
void diskWorker(Channel& ch, std::string& Disk) noexcept;

}  // namespace hw
