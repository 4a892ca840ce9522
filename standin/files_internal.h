// For files.cpp and its tests only.
#pragma once

#include <cstddef>

namespace standin {

// The longest line LineReader hands out whole; a longer one comes in
// pieces of this length.
inline constexpr std::size_t kLongestLine = 1 << 20;

}  // namespace standin
