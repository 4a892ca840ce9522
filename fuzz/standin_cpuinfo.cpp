// The stand-in's /proc/cpuinfo reader and its reader of the kernel's
// processor lists. Any text: no read outside it, every package has counts
// that are not negative, and a list, where it reads as one, holds ordered
// ranges within the processor bound. A cpuinfo written for known packages (x86 layout: entries with
// physical id, core id, cpu cores and siblings, in any package order) reads
// back as exactly those packages, and the stand-in's four answers give the
// tool those values on their fourth lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/reference.h"
#include "hardware/cpu_parse.h"
#include "standin/answers.h"
#include "standin/cpu_list.h"
#include "standin/cpu_list_internal.h"
#include "standin/tests/whole_cpuinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    for (const standin::Package& p : standin::testing::packagesFromCpuinfo(raw)) {
        ref::check(p.cores >= 0 && p.logical >= 0, "counts are not negative");
        const std::string answer = standin::processorNameAnswer({p});
        ref::check(ref::lines(answer).size() >= 4, "a name answer has a fourth line");
    }
    if (const auto ranges = standin::parseCpuList(raw))
        for (const standin::CpuRange& r : *ranges)
            ref::check(r.first <= r.last && r.last <= standin::kMaxCpu, "a range within the bound");

    FuzzedDataProvider in(data, size);
    struct Known {
        std::string name;
        int cores, threads;
    };
    std::vector<Known> known(in.ConsumeIntegralInRange(1, 4));
    for (Known& k : known) {
        std::string name = in.ConsumeRandomLengthString(40);
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
        k.name = std::string(ref::trim(name));
        if (k.name.empty() || k.name.find(':') != std::string::npos) k.name = "Sample CPU 3.2GHz";
        k.cores = in.ConsumeIntegralInRange(1, 16);
        k.threads = in.ConsumeIntegralInRange(1, 2);
    }
    std::string cpuinfo;
    int processor = 0;
    for (int t = 0; t < 2; ++t) {  // second threads after all first ones, as Linux numbers them
        for (std::size_t p = 0; p < known.size(); ++p) {
            if (t >= known[p].threads) continue;
            for (int c = 0; c < known[p].cores; ++c) {
                cpuinfo += "processor\t: " + std::to_string(processor++) + "\n";
                cpuinfo += "vendor_id\t: GenuineIntel\n";
                cpuinfo += "model name\t: " + known[p].name + "\n";
                cpuinfo += "physical id\t: " + std::to_string(p) + "\n";
                cpuinfo += "siblings\t: " + std::to_string(known[p].cores * known[p].threads) + "\n";
                cpuinfo += "core id\t\t: " + std::to_string(c * 2) + "\n";
                cpuinfo += "cpu cores\t: " + std::to_string(known[p].cores) + "\n";
                cpuinfo += "flags\t\t: fpu vme de pse\n\n";
            }
        }
    }
    const std::vector<standin::Package> packages = standin::testing::packagesFromCpuinfo(cpuinfo);
    ref::check(packages.size() == known.size(), "one package per physical id");
    for (std::size_t p = 0; p < known.size(); ++p) {
        ref::check(packages[p].name == known[p].name, "the package's name");
        ref::check(packages[p].cores == known[p].cores, "the package's cores");
        ref::check(packages[p].logical == known[p].cores * known[p].threads, "the package's threads");
    }
    ref::check(hw::cpuValue(standin::processorNameAnswer(packages)) == known[0].name, "the tool reads the name");
    ref::check(hw::cpuValue(standin::processorCountAnswer(packages)) == std::to_string(known.size()),
               "the tool reads the count");
    ref::check(hw::cpuValue(standin::processorCoresAnswer(packages)) == std::to_string(known[0].cores),
               "the tool reads the cores");
    ref::check(hw::cpuValue(standin::processorLogicalAnswer(packages)) ==
                   std::to_string(known[0].cores * known[0].threads),
               "the tool reads the threads");
    return 0;
}
