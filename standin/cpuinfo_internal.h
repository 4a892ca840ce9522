// For cpuinfo.cpp and its tests only: the packages of a /proc/cpuinfo
// text held whole, which the program itself never has (it reads the file
// a line at a time).
#pragma once

#include <string_view>
#include <vector>

#include "standin/package.h"

namespace standin {

// The packages of a whole /proc/cpuinfo text, by CpuinfoTally.
std::vector<Package> packagesFromCpuinfo(std::string_view cpuinfo);

}  // namespace standin
