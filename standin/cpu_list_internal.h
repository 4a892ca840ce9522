// For cpu_list.cpp and its tests only.
#pragma once

namespace standin {

// The highest processor number a list may name.
inline constexpr unsigned kMaxCpu = (1u << 20) - 1;

}  // namespace standin
