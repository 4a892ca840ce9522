// The order in which the kernel names its block devices.
#pragma once

#include <string_view>

namespace standin {

// True where kernel name `a` comes before `b`, run by run: runs of digits
// as numbers; runs of letters by their first letter, so that each kind of
// disk stays together, then the shorter first, then letter by letter. So
// "sdz" comes before "sdaa", in the order the kernel names its disks,
// "nvme2n1" before "nvme10n1", and "nvme0n1" before "sda" before "vda".
// Names that differ only in leading zeros compare as text, so that the
// order is total.
bool kernelNameLess(std::string_view a, std::string_view b);

}  // namespace standin
