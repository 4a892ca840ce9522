// ARM cores by name. /proc/cpuinfo on ARM gives a core only as codes: its
// implementer (the company) and its part (the design).
#pragma once

#include <string>
#include <string_view>

namespace standin {

// The name an ARM core gives by its implementer and part codes
// ("0x41", "0xd08" is Cortex-A72), or a plain description of the codes
// ("Qualcomm part 0x805", "ARM implementer 0x7f part 0x001").
std::string armCoreName(std::string_view implementer, std::string_view part);

}  // namespace standin
