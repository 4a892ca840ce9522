// The packages of a /proc/cpuinfo text held whole, for the tests and the
// fuzz target: the stand-in itself reads the file a line at a time and
// stops once it has what it needs, so it never holds the whole text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "standin/cpuinfo.h"
#include "standin/package.h"

namespace standin::testing {

// Every line through one CpuinfoScanner, every entry into one
// CpuinfoTally.
inline std::vector<Package> packagesFromCpuinfo(std::string_view cpuinfo) {
    CpuinfoScanner scanner;
    CpuinfoTally tally;
    while (!cpuinfo.empty()) {
        const std::size_t lf = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, lf);
        cpuinfo = lf == std::string_view::npos ? std::string_view{} : cpuinfo.substr(lf + 1);
        if (auto entry = scanner.line(line)) tally.add(*entry);
    }
    if (auto entry = scanner.end()) tally.add(*entry);
    return tally.packages();
}

}  // namespace standin::testing
