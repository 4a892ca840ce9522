// One processor package (socket) with its counts: what the processor
// readers fill in, each from its own source, and the answers write out.
#pragma once

#include <string>

namespace standin {

struct Package {
    std::string name;
    int cores = 0;    // physical cores in this package
    int logical = 0;  // logical processors (threads) in this package

    bool operator==(const Package&) const = default;
};

}  // namespace standin
