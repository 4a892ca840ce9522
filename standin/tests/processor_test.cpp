#include "standin/processor.h"
#include "standin/cpu_list.h"
#include "standin/cpu_list_internal.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "whole_cpuinfo.h"

namespace standin {

// How a failing check shows the value.
void PrintTo(const Package& p, std::ostream* os) {
    *os << "{\"" << p.name << "\", " << p.cores << " cores, " << p.logical << " logical}";
}

namespace {

// A machine of the fixture trees: its packages as the topology files count
// them, and as /proc/cpuinfo alone does.
struct MachineCase {
    const char* fixture;
    std::vector<Package> packages;
    std::vector<Package> fromCpuinfoAlone;
};

void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.fixture; }

const Package kXeon{"Intel(R) Xeon(R) CPU E5-2637 v4 @ 3.50GHz", 4, 8};
const Package kPower9{"POWER9 (architected), altivec supported", 2, 8};
const Package kI7{"Intel(R) Core(TM) i7-7700 CPU @ 3.60GHz", 4, 7};

const MachineCase kMachines[] = {
    // The kernel numbers the threads across both packages in turn, and the
    // core ids leave gaps (0, 1, 8, 9).
    {"two-socket", {kXeon, kXeon}, {kXeon, kXeon}},
    // A 4.19 kernel: only the older list names; the board's block is no
    // processor.
    {"arm64", {{"Cortex-A72", 4, 4}}, {{"Cortex-A72", 4, 4}}},
    // big.LITTLE: each kind of core named once; core_id counts within a
    // cluster and repeats, the thread lists do not.
    {"arm64-hybrid", {{"Cortex-A55 / Cortex-A76", 8, 8}}, {{"Cortex-A55 / Cortex-A76", 8, 8}}},
    // P-cores with two threads, E-cores with one; only the current list
    // names.
    {"x86-hybrid", {{"12th Gen Intel(R) Core(TM) i7-12700", 12, 20}}, {{"12th Gen Intel(R) Core(TM) i7-12700", 12, 20}}},
    // Booted with SMT off: the second threads are offline and count for
    // nothing.
    {"smt-off", {{"AMD Ryzen 7 5800X 8-Core Processor", 8, 8}}, {{"AMD Ryzen 7 5800X 8-Core Processor", 8, 8}}},
    // cpuinfo tells no cores on POWER: alone it takes a core per thread.
    {"power9", {kPower9}, {{kPower9.name, 8, 8}}},
    // The vendor in the header, the machine type in each block.
    {"s390x", {{"IBM/S390 8561", 2, 4}}, {{"IBM/S390 8561", 2, 4}}},
    {"riscv", {{"sifive,u74-mc", 4, 4}}, {{"sifive,u74-mc", 4, 4}}},
    // Read while cpu7 was being brought online: the siblings lists already
    // name it (x86 links a new processor's siblings before it marks it
    // online), `online` and cpuinfo do not yet. Only online processors
    // count, and no list is followed past the highest of them.
    {"hotplug", {kI7}, {kI7}},
};

class Machines : public ::testing::TestWithParam<MachineCase> {};

TEST_P(Machines, CountsFromTheTopologyFilesAndNamesFromCpuinfo) {
    const Processors read = readProcessors(testing::fixture(GetParam().fixture));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.packages, GetParam().packages);
}

TEST_P(Machines, EachAnswerReadsOnlyItsOwnFigures) {
    const std::string root = testing::fixture(GetParam().fixture);
    std::vector<Package> counts = GetParam().packages;
    for (Package& p : counts) {
        p.name.clear();
        p.cores = 0;
    }
    EXPECT_EQ(readProcessors(root, kCounts).packages, counts);
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i].cores = GetParam().packages[i].cores;
    EXPECT_EQ(readProcessors(root, kCores).packages, counts);
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i].name = GetParam().packages[i].name;
    EXPECT_EQ(readProcessors(root, kAllFigures).packages, counts);
}

TEST_P(Machines, WithoutTopologyFilesCpuinfoGivesEverything) {
    const testing::ScratchRoot root;
    root.copy(testing::fixture(GetParam().fixture), "proc/cpuinfo");
    const Processors read = readProcessors(root.path());
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.packages, GetParam().fromCpuinfoAlone);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Machines, ::testing::ValuesIn(kMachines),
                         [](const auto& info) {
                             std::string name = info.param.fixture;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A topology tree of `packages` packages of `cores` cores with `threads`
// threads each, numbered as x86 kernels do (first threads of every core,
// then the second ones).
void writeTopology(const testing::ScratchRoot& root, unsigned packages, unsigned cores, unsigned threads) {
    const unsigned total = packages * cores * threads;
    root.write("sys/devices/system/cpu/online", "0-" + std::to_string(total - 1) + "\n");
    for (unsigned cpu = 0; cpu < total; ++cpu) {
        const unsigned core = cpu % (packages * cores), package = core / cores;
        std::string members, siblings;
        for (unsigned t = 0; t < threads; ++t) {
            siblings += (t ? "," : "") + std::to_string(core + t * packages * cores);
            for (unsigned c = 0; c < cores; ++c)
                members += (members.empty() ? "" : ",") + std::to_string(package * cores + c + t * packages * cores);
        }
        const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        root.write(dir + "package_cpus_list", members + "\n");
        root.write(dir + "thread_siblings_list", siblings + "\n");
    }
}

TEST(ReadProcessors, WithTopologyAProcessorWithoutANameKeepsItsCounts) {
    // An architecture whose cpuinfo names nothing the reader knows.
    const testing::ScratchRoot root;
    writeTopology(root, 1, 2, 2);
    root.write("proc/cpuinfo", "processor\t: 0\nfeatures\t: a b\n\nprocessor\t: 1\n\nprocessor\t: 2\n\nprocessor\t: 3\n");
    const Processors read = readProcessors(root.path());
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.packages, (std::vector<Package>{{"", 2, 4}}));
}

TEST(ReadProcessors, WithTopologyOnlyTheNamesNeedCpuinfo) {
    const testing::ScratchRoot root;
    writeTopology(root, 2, 2, 1);
    const Processors counts = readProcessors(root.path(), kCores);
    ASSERT_EQ(counts.error, "");
    EXPECT_EQ(counts.packages, (std::vector<Package>{{"", 2, 2}, {"", 2, 2}}));
    const Processors names = readProcessors(root.path(), kNames);
    EXPECT_NE(names.error, "");
    EXPECT_TRUE(names.packages.empty());
}

TEST(ReadProcessors, ThePackageNameIsItsFirstProcessorsBlock) {
    // cpu0 and cpu1 are package 0's, cpu2 and cpu3 package 1's; a
    // package's later blocks are not read for its name.
    const testing::ScratchRoot root;
    writeTopology(root, 2, 2, 1);
    root.write("proc/cpuinfo",
               "processor : 0\nmodel name : Alpha\n\nprocessor : 1\nmodel name : Beta\n\n"
               "processor : 2\nmodel name : Gamma\n\nprocessor : 3\nmodel name : Delta\n");
    EXPECT_EQ(readProcessors(root.path()).packages, (std::vector<Package>{{"Alpha", 2, 2}, {"Gamma", 2, 2}}));
}

TEST(ReadProcessors, IncompleteOrMalformedTopologyFallsBackToCpuinfo) {
    const std::string cpuinfo = "processor : 0\nmodel name : X\ncore id : 0\n\nprocessor : 1\nmodel name : X\ncore id : 0\n";
    const std::vector<Package> fromCpuinfo = {{"X", 1, 2}};
    for (const auto& [file, text] : std::vector<std::pair<std::string, std::string>>{
             {"online", "0-2\n"},                         // cpu2 has no topology files
             {"online", "zero\n"},                        // no list
             {"online", "\n"},                            // no processor online
             {"cpu0/topology/package_cpus_list", "0-\n"},      // a malformed list
             {"cpu1/topology/thread_siblings_list", "x\n"},   // and one for the cores
         }) {
        const testing::ScratchRoot root;
        writeTopology(root, 1, 2, 1);
        root.write("sys/devices/system/cpu/" + file, text);
        root.write("proc/cpuinfo", cpuinfo);
        const Processors read = readProcessors(root.path());
        ASSERT_EQ(read.error, "") << file << " " << text;
        EXPECT_EQ(read.packages, fromCpuinfo) << file << " " << text;
    }
}

TEST(ReadProcessors, TopologyThatIsThereAndFailsItsReadIsAnError) {
    // /proc/cpuinfo's counts need not be the topology's (an ARM kernel
    // names no package there): a list that fails its read (a folder for a
    // file, a link to itself) is no list that is not there.
    for (const std::string list : {"online", "cpu0/topology/package_cpus_list", "cpu1/topology/thread_siblings_list"}) {
        const testing::ScratchRoot root;
        writeTopology(root, 1, 2, 1);
        root.folder("sys/devices/system/cpu/" + list);
        root.write("proc/cpuinfo", "processor : 0\nmodel name : X\n\nprocessor : 1\nmodel name : X\n");
        const Processors read = readProcessors(root.path());
        EXPECT_NE(read.error.find(list + ": Is a directory"), std::string::npos) << read.error;
        EXPECT_TRUE(read.packages.empty()) << list;
    }
    const testing::ScratchRoot looped;
    looped.link("sys/devices/system/cpu", "cpu");
    looped.write("proc/cpuinfo", "processor : 0\nmodel name : X\n");
    EXPECT_NE(readProcessors(looped.path()).error, "");
}

TEST(ReadProcessors, TheListsByTheirCurrentNameElseByTheOlderOne) {
    // Linux 5.3 named a core's threads core_cpus_list and a package's
    // processors package_cpus_list; older kernels have only
    // thread_siblings_list and core_siblings_list, which newer ones keep
    // beside them with the same lists. One package of two cores with two
    // threads each, numbered as x86 kernels do. Where both names are there,
    // the older one's lists differ here, so that the answer shows which one
    // was read.
    using Lists = std::array<const char*, 4>;  // cpu0 to cpu3
    const Lists threads = {"0,2", "1,3", "0,2", "1,3"}, alone = {"0", "1", "2", "3"};
    const Lists package = {"0-3", "0-3", "0-3", "0-3"}, halves = {"0-1", "0-1", "2-3", "2-3"};
    const struct {
        const char* what;
        std::vector<std::pair<std::string, Lists>> files;
    } cases[] = {
        {"the current names alone", {{"core_cpus_list", threads}, {"package_cpus_list", package}}},
        {"the older names alone", {{"thread_siblings_list", threads}, {"core_siblings_list", package}}},
        {"both core lists", {{"core_cpus_list", threads}, {"thread_siblings_list", alone}, {"package_cpus_list", package}}},
        {"both package lists",
         {{"core_cpus_list", threads}, {"package_cpus_list", package}, {"core_siblings_list", halves}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ScratchRoot root;
        root.write("sys/devices/system/cpu/online", "0-3\n");
        for (const auto& [name, lists] : c.files)
            for (std::size_t cpu = 0; cpu < lists.size(); ++cpu)
                root.write("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/" + name,
                           std::string(lists[cpu]) + "\n");
        const Processors read = readProcessors(root.path(), kCores);
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.packages, (std::vector<Package>{{"", 2, 4}}));
    }
}

TEST(ReadProcessors, CpuinfoLongerThanTheReadersBufferReadsAsOneText) {
    // 300 x86 blocks of about 1.7 kB: the blocks cross the reader's pieces.
    std::string cpuinfo;
    const std::string flags(1500, 'f');
    for (int n = 0; n < 300; ++n)
        cpuinfo += "processor\t: " + std::to_string(n) + "\nmodel name\t: Many\nphysical id\t: " +
                   std::to_string(n % 3) + "\ncore id\t\t: " + std::to_string(n % 50) + "\nflags\t\t: " + flags + "\n\n";
    const testing::ScratchRoot root;
    root.write("proc/cpuinfo", cpuinfo);
    const Processors read = readProcessors(root.path());
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.packages, testing::packagesFromCpuinfo(cpuinfo));
    EXPECT_EQ(read.packages, (std::vector<Package>(3, Package{"Many", 50, 100})));
}

TEST(ReadProcessors, MissingCpuinfoIsAnError) {
    const Processors read = readProcessors(testing::fixture("disks"));
    EXPECT_NE(read.error, "");
    EXPECT_TRUE(read.packages.empty());
}

struct CpuinfoCase {
    const char* what;
    const char* cpuinfo;
    std::vector<Package> packages;
};

void PrintTo(const CpuinfoCase& c, std::ostream* os) { *os << c.what; }

class PackagesFromCpuinfo : public ::testing::TestWithParam<CpuinfoCase> {};

TEST_P(PackagesFromCpuinfo, Groups) {
    EXPECT_EQ(testing::packagesFromCpuinfo(GetParam().cpuinfo), GetParam().packages) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackagesFromCpuinfo,
    ::testing::Values(
        CpuinfoCase{"no physical id: one package; cores from 'cpu cores' without core ids",
                    "processor\t: 0\nmodel name\t: Sample CPU\ncpu cores\t: 2\n\n"
                    "processor\t: 1\nmodel name\t: Sample CPU\ncpu cores\t: 2\n\n"
                    "processor\t: 2\nmodel name\t: Sample CPU\ncpu cores\t: 2\n\n"
                    "processor\t: 3\nmodel name\t: Sample CPU\ncpu cores\t: 2\n",
                    {{"Sample CPU", 2, 4}}},
        CpuinfoCase{"neither core ids nor 'cpu cores': a core per entry",
                    "processor : 0\ncpu : POWER9 (raw), altivec supported\n\n"
                    "processor : 1\ncpu : POWER9 (raw), altivec supported\n",
                    {{"POWER9 (raw), altivec supported", 2, 2}}},
        CpuinfoCase{"RISC-V names its core in 'uarch'; blanks inside a name stay",
                    "processor\t: 0\nhart\t\t: 1\nisa\t\t: rv64imafdc\nuarch\t\t: sifive,u74-mc  x\n",
                    {{"sifive,u74-mc  x", 1, 1}}},
        CpuinfoCase{"RISC-V kernels without 'uarch': the ISA",
                    "processor\t: 0\nhart\t\t: 0\nisa\t\t: rv64imafdc\nmmu\t\t: sv39\n",
                    {{"rv64imafdc", 1, 1}}},
        CpuinfoCase{"s390x kernels without per-processor blocks: the header's lines",
                    "vendor_id       : IBM/S390\n# processors    : 2\n"
                    "processor 0: version = FF,  identification = 0133E8,  machine = 2964\n"
                    "processor 1: version = FF,  identification = 1133E8,  machine = 2964\n",
                    {{"IBM/S390 2964", 2, 2}}},
        CpuinfoCase{"big.LITTLE: each kind of core named once, in order",
                    "processor : 0\nCPU implementer : 0x41\nCPU part : 0xd05\n\n"
                    "processor : 1\nCPU implementer : 0x41\nCPU part : 0xd05\n\n"
                    "processor : 2\nCPU implementer : 0x41\nCPU part : 0xd0b\n\n"
                    "processor : 3\nCPU implementer : 0x41\nCPU part : 0xd05\n",
                    {{"Cortex-A55 / Cortex-A76", 4, 4}}},
        CpuinfoCase{"other ARM designers' cores by implementer and part code",
                    "processor : 0\nCPU implementer : 0x51\nCPU part : 0x805\n\n"
                    "processor : 1\nCPU implementer : 0x7f\nCPU part : 0x001\n",
                    {{"Qualcomm part 0x805 / ARM implementer 0x7f part 0x001", 2, 2}}},
        CpuinfoCase{"SMT without physical id: distinct core ids",
                    "processor : 0\nmodel name : X\ncore id : 0\n\nprocessor : 1\nmodel name : X\ncore id : 0\n",
                    {{"X", 1, 2}}},
        CpuinfoCase{"a processor that names nothing known: no name, its counts stay",
                    "processor : 0\nfeatures : a b c\n", {{"", 1, 1}}},
        CpuinfoCase{"nothing that is a processor", "Hardware : BCM2835\n\n\n", {}},
        CpuinfoCase{"empty text", "", {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ParseCpuList, RangesAndSingles) {
    EXPECT_EQ(parseCpuList("0-3,8,10-11\n"), (std::vector<CpuRange>{{0, 3}, {8, 8}, {10, 11}}));
    EXPECT_EQ(parseCpuList(""), std::vector<CpuRange>{});
    EXPECT_EQ(parseCpuList(std::to_string(kMaxCpu)), (std::vector<CpuRange>{{kMaxCpu, kMaxCpu}}));
    for (const std::string& bad : std::vector<std::string>{"3-1", "a", "0-", "-3", "0,,1", "0-3,", "1 2", std::to_string(kMaxCpu + 1),
                                  "0-" + std::to_string(kMaxCpu + 1), "99999999999999999999"})
        EXPECT_EQ(parseCpuList(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace standin
