// The disk report worker, which runs the disk probe.
#pragma once

#include <string>
#include <string_view>

#include "hardware/channel.h"

namespace hw {

// The worker's line where it has nothing to show, or cannot run at all.
inline constexpr std::string_view kDiskLabelLine = "Disk:\n";

// Takes its start token from `ch`, then prints the "Disk:" line, laid out
// in `Disk`, which it alone uses.
void diskWorker(Channel& ch, std::string& Disk) noexcept;

}  // namespace hw
