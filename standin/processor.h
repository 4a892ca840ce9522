// The processors as /proc/cpuinfo shows them, one entry per physical
// package (socket), as Win32_Processor lists them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Package {
    std::string name;
    int cores = 0;    // physical cores in this package
    int logical = 0;  // logical processors (threads) in this package

    bool operator==(const Package&) const = default;
};

// Groups the processor entries of a /proc/cpuinfo text by their
// "physical id" (all in one package where there is none), in the order the
// packages first appear. The name is "model name", or the field the
// architecture uses instead (the core's part on ARM); the cores are the
// distinct "core id"s, else "cpu cores", else one per entry.
std::vector<Package> packagesFromCpuinfo(std::string_view cpuinfo);

// The name an ARM core gives by its implementer and part codes
// ("0x41", "0xd08" is Cortex-A72), or a plain description of the codes.
std::string armCoreName(std::string_view implementer, std::string_view part);

struct Processors {
    std::vector<Package> packages;
    std::string error;  // empty on success
};

// packagesFromCpuinfo of `root`/proc/cpuinfo.
Processors readProcessors(const std::filesystem::path& root);

}  // namespace standin
