#include "standin/processor.h"

#include <gtest/gtest.h>

#include "support.h"

namespace standin {

// How a failing check shows the value.
void PrintTo(const Package& p, std::ostream* os) {
    *os << "{\"" << p.name << "\", " << p.cores << " cores, " << p.logical << " logical}";
}

namespace {

TEST(ReadProcessors, TwoSocketMachineGivesOneRowPerPackage) {
    // The kernel numbers the processors across both packages in turn, and
    // the core ids leave gaps (0, 1, 8, 9).
    const Processors read = readProcessors(testing::fixture("two-socket"));
    ASSERT_EQ(read.error, "");
    const Package xeon{"Intel(R) Xeon(R) CPU E5-2637 v4 @ 3.50GHz", 4, 8};
    EXPECT_EQ(read.packages, (std::vector<Package>{xeon, xeon}));
}

TEST(ReadProcessors, ArmCoresAreNamedByTheirPartAndTheBoardBlockIsNoProcessor) {
    const Processors read = readProcessors(testing::fixture("arm64"));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.packages, (std::vector<Package>{{"Cortex-A72", 4, 4}}));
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
    EXPECT_EQ(packagesFromCpuinfo(GetParam().cpuinfo), GetParam().packages) << GetParam().what;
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
        CpuinfoCase{"nothing that is a processor", "Hardware : BCM2835\n\n\n", {}},
        CpuinfoCase{"empty text", "", {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace standin
