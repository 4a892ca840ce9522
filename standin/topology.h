// The packages and their cores by the kernel's topology files under
// /sys/devices/system/cpu, on any architecture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/package.h"

namespace standin {

struct Topology {
    std::vector<Package> packages;  // the counts; no names
    std::vector<unsigned> first;    // each package's first processor
    std::vector<int> place;         // by processor number: its package, negative where it is not online
};

struct TopologyFiles {
    std::optional<Topology> topology;  // none where a list that is needed is not there or malformed
    std::string error;                 // a list that is there but could not be read
};

// The packages of the online processors under `cpuPath`, in the order of
// their first processor, with their cores where `cores` asks (else 0).
TopologyFiles readTopology(const std::string& cpuPath, bool cores);

}  // namespace standin
