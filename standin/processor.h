// The processors, one entry per physical package (socket), as
// Win32_Processor lists them. The counts come from the kernel's topology
// files under /sys/devices/system/cpu on any architecture; the names from
// /proc/cpuinfo. Where there are no topology files (old kernels, some
// containers), /proc/cpuinfo gives the counts too.
#pragma once

#include <string>
#include <vector>

#include "standin/package.h"

namespace standin {

// The figures an answer needs beyond the package count and each
// package's logical processors, which every answer has.
enum Figures : unsigned { kCounts = 0, kNames = 1, kCores = 2, kAllFigures = kNames | kCores };

struct Processors {
    std::vector<Package> packages;
    std::string error;  // empty on success
};

// The packages of the machine under `root`, in the order of their first
// processor, with the names and cores only where `figures` asks (else
// empty and 0). Where every online processor has its topology files, the
// counts come from them and the names from the first block of each
// package in /proc/cpuinfo (every block of it where the blocks name their
// cores, as ARM's do), read no further than that; else everything from
// the whole of /proc/cpuinfo.
Processors readProcessors(const std::string& root, unsigned figures = kAllFigures);

}  // namespace standin
