/*
 * Builds the package list from one of two sources. If the topology read yields a topology, its
 * packages are returned, and cpuinfo is read only to add names when they are asked for. If it
 * yields neither a topology nor an error, the whole cpuinfo text is tallied instead. Both passes
 * feed lines to a CpuinfoScanner and must call its end() after the last line, or an entry still
 * pending there would be lost. A failure returns its error with no packages.
 */
#include "standin/processor.h"

#include <cstddef>
#include <optional>

#include "standin/cpuinfo.h"
#include "standin/files.h"
#include "standin/topology.h"

namespace standin {

namespace {

// The names of the topology's packages from /proc/cpuinfo: the block of
// each package's first processor, and where blocks name their core's kind
// (ARM), every block, since a big.LITTLE package mixes kinds. Stops reading
// once it has them.
std::string nameTopology(const std::string& cpuinfo, Topology& t) {
    LineReader reader(cpuinfo);
    if (!reader.error().empty()) return reader.error();
    CpuinfoScanner scanner;
    std::vector<NameList> names(t.packages.size());
    std::vector<bool> named(t.packages.size(), false);
    std::size_t unnamed = t.packages.size();
    bool everyBlock = false;
    const auto take = [&](const CpuEntry& entry) {
        if (entry.number < 0 || static_cast<std::size_t>(entry.number) >= t.place.size()) return;
        const int index = t.place[static_cast<std::size_t>(entry.number)];
        if (index < 0) return;
        const auto i = static_cast<std::size_t>(index);
        // Stays set once any block names its core, so the loop below then reads to the end of the
        // file even with `unnamed` at 0.
        everyBlock = everyBlock || entry.namesCore;
        // The `named` check lets each package lower `unnamed` only once: a repeated block would
        // otherwise wrap the unsigned count.
        if (t.first[i] == static_cast<unsigned long>(entry.number) && !named[i]) {
            named[i] = true;
            --unnamed;
            names[i].add(entry.name);
        } else if (entry.namesCore) {
            names[i].add(entry.name);
        }
    };
    bool atEnd = false;
    while (unnamed > 0 || everyBlock) {
        const auto line = reader.next();
        if (!line) {
            atEnd = true;
            break;
        }
        if (auto entry = scanner.line(*line)) take(*entry);
    }
    // next() gives none both at the end and after a failure, so the error is checked before the
    // pending entry is taken.
    if (!reader.error().empty()) return reader.error();
    if (atEnd)
        if (auto entry = scanner.end()) take(*entry);
    for (std::size_t i = 0; i < t.packages.size(); ++i) t.packages[i].name = names[i].joined();
    return {};
}

}  // namespace

Processors readProcessors(const std::string& root, unsigned figures) {
    const std::string cpuinfo = joinPath(root, "proc/cpuinfo");
    TopologyFiles files = readTopology(joinPath(root, "sys/devices/system/cpu"), (figures & kCores) != 0);
    if (!files.error.empty()) return {{}, std::move(files.error)};
    if (auto& topology = files.topology) {
        if (figures & kNames) {
            std::string error = nameTopology(cpuinfo, *topology);
            if (!error.empty()) return {{}, std::move(error)};
        }
        return {std::move(topology->packages), {}};
    }
    LineReader reader(cpuinfo);
    CpuinfoScanner scanner;
    CpuinfoTally tally;
    while (const auto line = reader.next())
        if (auto entry = scanner.line(*line)) tally.add(*entry);
    if (!reader.error().empty()) return {{}, reader.error()};
    if (auto entry = scanner.end()) tally.add(*entry);
    return {tally.packages(), {}};
}

}  // namespace standin
