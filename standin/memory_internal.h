// For memory.cpp and its tests only.
#pragma once

#include <cstddef>

namespace standin {

// How much of each file readModules reads: far past any real table, a
// bound only against a file that never ends. A longer file gives the
// modules in its first bytes (whole structures and lines only).
inline constexpr std::size_t kDmiTableBound = std::size_t{64} << 20;
inline constexpr std::size_t kUdevDatabaseBound = std::size_t{16} << 20;

}  // namespace standin
