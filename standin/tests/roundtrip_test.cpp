// The stand-in's answers read back by hwglance's own probes: whatever the
// stand-in writes, the tool must take exactly the figures it put in.

#include <gtest/gtest.h>

#include "hardware/cpu_parse.h"
#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"
#include "smbios_table.h"
#include "standin/answers.h"
#include "standin/query.h"
#include "support.h"

namespace standin {
namespace {

using testing::kGiB;
using testing::kMiB;

// Each figure makes its own trip: one answer text is written, and cpuValue reads one value back
// from it. The four meet only in cpuLine, so a fault in one answer shows in one place of the line.
std::string toolCpuLine(const std::vector<Package>& packages) {
    hw::CpuInfo info;
    info.cpuName = hw::cpuValue(processorNameAnswer(packages));
    info.cpuCount = hw::cpuValue(processorCountAnswer(packages));
    info.cpuCores = hw::cpuValue(processorCoresAnswer(packages));
    info.cpuLogicalProcessors = hw::cpuValue(processorLogicalAnswer(packages));
    return hw::cpuLine(info);
}

// The view need only last for the call, as the line comes back as a string of its own; callers may
// pass a temporary answer.
std::string toolMemoryLine(std::string_view answer) {
    return hw::reportLine("Memory:", hw::memoryEntries(hw::scanMemory(answer)));
}

std::string toolDiskLine(std::string_view answer) {
    return hw::reportLine("Disk:", hw::diskEntries(hw::scanDisks(answer)));
}

TEST(RoundTrip, ProcessorFiguresOfTheFirstPackageAndTheCount) {
    // Cores and threads are those of one package, not sums: two packages of 64 cores below still
    // read 64, and only the count before the asterisk becomes 2.
    EXPECT_EQ(toolCpuLine({{"Sample CPU 3.2GHz", 6, 12}}), "CPU:1 * Sample CPU 3.2GHz 6核 12线程\n");
    // Blanks inside a name stay; the count of a many-socket machine is
    // wider than its heading; each package has its own row.
    EXPECT_EQ(toolCpuLine({{"AMD EPYC 7763  64-Core Processor", 64, 128},
                           {"AMD EPYC 7763  64-Core Processor", 64, 128}}),
              "CPU:2 * AMD EPYC 7763  64-Core Processor 64核 128线程\n");
    std::vector<Package> many(123456, Package{"X", 1, 2});
    EXPECT_EQ(toolCpuLine(many), "CPU:123456 * X 1核 2线程\n");
    // A name with blanks and control characters at its ends comes back as
    // the stand-in cleans it.
    EXPECT_EQ(toolCpuLine({{"  Odd\tCPU \r", 2, 2}}), "CPU:1 * Odd CPU 2核 2线程\n");
}

// Sizes are cut to whole GiB: 2.5 GiB reads 2GB and 512 MiB reads 0GB. A missing speed leaves a
// bare Mhz, and type codes 0 and 20 leave nothing after the blank.
TEST(RoundTrip, MemoryModulesOneByOne) {
    // With no modules the label still gets its line.
    EXPECT_EQ(toolMemoryLine(memoryAnswer({})), "Memory:\n");
    EXPECT_EQ(toolMemoryLine(memoryAnswer({{8 * kGiB, 2667, 26}})), "Memory:8GB 2667Mhz DDR4\n");
    // Four modules: the tool appends from the third on. Unknown figures,
    // sizes below 1 GiB and codes outside its table read back as such.
    EXPECT_EQ(toolMemoryLine(memoryAnswer({
                  {16 * kGiB, 3200, 26},
                  {std::nullopt, std::nullopt, 24},
                  {512 * kMiB, 800, 21},
                  {2 * kGiB + kGiB / 2, 533, 22},
                  {64 * kGiB, 4800, 0},
                  {1 * kGiB, 400, 20},
              })),
              "Memory:16GB 3200Mhz DDR4,0GB Mhz DDR3,0GB 800Mhz DDR2,2GB 533Mhz DDR2 FB-DIMM,"
              "64GB 4800Mhz ,1GB 400Mhz \n");
}

TEST(RoundTrip, DisksOneByOne) {
    EXPECT_EQ(toolDiskLine(diskAnswer({})), "Disk:\n");
    // 1000204886016 bytes are 931.5 GiB, cut to 931; in the same way 1000 bytes below read 0GB.
    EXPECT_EQ(toolDiskLine(diskAnswer({{"nvme0n1", "Samsung SSD 970 EVO Plus 1TB", "SSD", 1000204886016}})),
              "Disk:931GB SSD\n");
    // A name holding "Size" still counts once, as the name.
    EXPECT_EQ(toolDiskLine(diskAnswer({
                  {"sda", "Big Size Disk", "HDD", 2000398934016},
                  {"vda", "vda", "Unspecified", 274877906944},
                  {"sdb", "Tiny", "SSD", 1000},
                  {"sdc", "Size: 4TB", "HDD", 4000787030016},
              })),
              "Disk:1863GB HDD,256GB Unspecified,0GB SSD,3726GB HDD\n");
}

std::string answerText(Query query, const std::filesystem::path& root) {
    const Answer result = answer(query, root);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The text
    // is returned even after an error, so the caller's comparison still runs.
    EXPECT_EQ(result.error, "");
    return result.text;
}

TEST(RoundTrip, FixtureMachinesThroughTheTool) {
    const auto cpuLineOf = [](const std::filesystem::path& root) {
        hw::CpuInfo info;
        info.cpuName = hw::cpuValue(answerText(Query::CpuName, root));
        info.cpuCount = hw::cpuValue(answerText(Query::CpuCount, root));
        info.cpuCores = hw::cpuValue(answerText(Query::CpuCores, root));
        info.cpuLogicalProcessors = hw::cpuValue(answerText(Query::CpuLogicalProcessors, root));
        return hw::cpuLine(info);
    };
    // The pairs keep cores and threads from being derived from each other: 12 cores with 20
    // threads, or 4 with 7 where a thread is missing.
    for (const auto& [fixture, line] : std::vector<std::pair<const char*, const char*>>{
             {"two-socket", "CPU:2 * Intel(R) Xeon(R) CPU E5-2637 v4 @ 3.50GHz 4核 8线程\n"},
             {"arm64", "CPU:1 * Cortex-A72 4核 4线程\n"},
             {"arm64-hybrid", "CPU:1 * Cortex-A55 / Cortex-A76 8核 8线程\n"},
             {"x86-hybrid", "CPU:1 * 12th Gen Intel(R) Core(TM) i7-12700 12核 20线程\n"},
             {"smt-off", "CPU:1 * AMD Ryzen 7 5800X 8-Core Processor 8核 8线程\n"},
             {"power9", "CPU:1 * POWER9 (architected), altivec supported 2核 8线程\n"},
             {"s390x", "CPU:1 * IBM/S390 8561 2核 4线程\n"},
             {"riscv", "CPU:1 * sifive,u74-mc 4核 4线程\n"},
             {"hotplug", "CPU:1 * Intel(R) Core(TM) i7-7700 CPU @ 3.60GHz 4核 7线程\n"},
         })
        EXPECT_EQ(cpuLineOf(testing::fixture(fixture)), line) << fixture;

    // The order of the disks is part of what is compared, not just their figures.
    EXPECT_EQ(toolDiskLine(answerText(Query::Disks, testing::fixture("disks"))),
              "Disk:931GB SSD,1863GB HDD,32GB Unspecified,256GB Unspecified,8GB Unspecified\n");

    EXPECT_EQ(toolMemoryLine(answerText(Query::Memory, testing::fixture("udev"))),
              "Memory:16GB 3200Mhz DDR4,8GB Mhz DDR3,0GB 3200Mhz DDR4,32GB 4800Mhz \n");
    // The root must outlive the query below, since its destructor removes the tree. It holds
    // nothing but the firmware table, so the modules can come from nowhere else.
    const testing::ScratchRoot firmware;
    firmware.write("sys/firmware/dmi/tables/DMI", testing::kTable);
    // Four device records give three entries, as the empty slot is left out. 0x4000 MiB is 16GB;
    // 0x7FFF defers to the extended size, 32768 MiB or 32GB; the top bit in 0x8000 | 512 makes the
    // unit KiB, hence 0GB. The speeds are the rated 3200 and 2666, not the configured 2933 and
    // 2400.
    EXPECT_EQ(toolMemoryLine(answerText(Query::Memory, firmware.path())),
              "Memory:16GB 3200Mhz DDR4,32GB 2666Mhz DDR4,0GB Mhz DDR3\n");
}

}  // namespace
}  // namespace standin
