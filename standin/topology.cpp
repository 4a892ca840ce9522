#include "standin/topology.h"

#include <algorithm>
#include <utility>

#include "standin/cpu_list.h"
#include "standin/files.h"

namespace standin {

namespace {

// Online processors not yet in a package, and processors that are offline
// (or named by no list), in a Topology's places.
constexpr int kUnplaced = -1;
constexpr int kOffline = -2;

// The two names of one of a processor's topology lists: the one Linux
// gives it since 5.3, and the one older kernels use, which newer ones keep
// beside it.
struct ListNames {
    const char* first;  // tried first: the current name, until a list is found only by the other
    const char* other;
};

// One of a processor's topology lists, by the name tried first, else by
// the other. A list found only by the other name makes that the one tried
// first from then on: a kernel that has only the older names then costs
// one failed open in all, not one for each of its thousands of cores.
// None where neither gives a list; a list that fails its read sets
// `error`.
std::optional<std::vector<CpuRange>> siblingsOf(const Folder& cpuDir, unsigned cpu, ListNames& names,
                                                std::string& error) {
    const std::string topology = "cpu" + std::to_string(cpu) + "/topology/";
    Reading list = cpuDir.readTrimmed(topology + names.first);
    if (list.error.empty() && list.text.empty()) {
        list = cpuDir.readTrimmed(topology + names.other);
        if (list.error.empty() && !list.text.empty()) std::swap(names.first, names.other);
    }
    if (!list.error.empty()) {
        error = std::move(list.error);
        return std::nullopt;
    }
    if (list.text.empty()) return std::nullopt;
    return parseCpuList(list.text);
}

}  // namespace

// A package is the first processor not yet placed and its package
// siblings, a core a processor not yet in a core and its thread siblings.
// That reads one list per package and one per core, and none per core
// where the kernel says SMT is inactive: a machine of thousands of
// processors reads a file per core at most, never one per thread. Counts
// only online processors, as /proc/cpuinfo does. Where a list is not
// there (an old kernel, a container, a processor gone offline since
// `online` was read) /proc/cpuinfo gives the counts; one that is there and
// fails its read fails the whole read, as /proc/cpuinfo's counts may not
// be the topology's.
TopologyFiles readTopology(const std::string& cpuPath, bool cores) {
    const Folder cpuDir(cpuPath);
    if (!cpuDir.isOpen()) return {std::nullopt, cpuDir.error()};
    const Reading onlineList = cpuDir.readTrimmed("online");
    if (!onlineList.error.empty()) return {std::nullopt, onlineList.error};
    const auto online = parseCpuList(onlineList.text);
    if (!online || online->empty()) return {};
    unsigned top = 0;
    for (const CpuRange& r : *online) top = std::max(top, r.last);
    Topology t;
    t.place.assign(top + 1, kOffline);
    for (const CpuRange& r : *online)
        for (unsigned cpu = r.first; cpu <= r.last; ++cpu) t.place[cpu] = kUnplaced;

    ListNames packageList = {"package_cpus_list", "core_siblings_list"};
    for (unsigned cpu = 0; cpu <= top; ++cpu) {
        if (t.place[cpu] != kUnplaced) continue;
        std::string error;
        const auto members = siblingsOf(cpuDir, cpu, packageList, error);
        if (!members) return {std::nullopt, std::move(error)};
        const int index = static_cast<int>(t.packages.size());
        Package package;
        t.place[cpu] = index;
        package.logical = 1;
        for (const CpuRange& r : *members)
            for (unsigned m = r.first; m <= std::min(r.last, top); ++m)
                if (t.place[m] == kUnplaced) {
                    t.place[m] = index;
                    ++package.logical;
                }
        t.packages.push_back(package);
        t.first.push_back(cpu);
    }
    if (!cores) return {std::move(t), {}};

    // With SMT inactive no core has a second thread online. Only a shortcut:
    // where the flag cannot be read, the thread lists give the same count.
    if (cpuDir.readTrimmed("smt/active").text == "0") {
        for (Package& package : t.packages) package.cores = package.logical;
        return {std::move(t), {}};
    }
    std::vector<bool> inCore(top + 1, false);
    ListNames threadList = {"core_cpus_list", "thread_siblings_list"};
    for (unsigned cpu = 0; cpu <= top; ++cpu) {
        const int index = t.place[cpu];
        if (index < 0 || inCore[cpu]) continue;
        std::string error;
        const auto threads = siblingsOf(cpuDir, cpu, threadList, error);
        if (!threads) return {std::nullopt, std::move(error)};
        ++t.packages[static_cast<std::size_t>(index)].cores;
        inCore[cpu] = true;
        for (const CpuRange& r : *threads)
            for (unsigned m = r.first; m <= std::min(r.last, top); ++m)
                if (t.place[m] == index) inCore[m] = true;
    }
    return {std::move(t), {}};
}

}  // namespace standin
