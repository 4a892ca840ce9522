/*
 * Checks how PowerShell answers, given as plain text, become the CPU, memory and disk lines of the
 * report, so no child process is needed. The CPU tests call the value reader and the line layout
 * separately. The memory and disk tests run the whole chain of scan, entries and report line, and
 * compare just the finished text, newline included. Both of those suites take their inputs from
 * tables of one shared case type, and gtest evaluates the tables, fixture files included, before a
 * test body starts.
 */
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "hardware/cpu_parse.h"
#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"

namespace {

// Binary mode keeps the carriage returns of a stored answer, which a text-mode read on Windows
// would drop. A file that cannot be opened records a failure and yields an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(HWGLANCE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string memoryLineOf(std::string_view answer) {
    return hw::reportLine("Memory:", hw::memoryEntries(hw::scanMemory(answer)));
}

std::string diskLineOf(std::string_view answer) {
    return hw::reportLine("Disk:", hw::diskEntries(hw::scanDisks(answer)));
}

}  // namespace

// Three newlines make a fourth line, so that answer has an empty value; without the last newline
// there are three lines and no value at all. Trimming touches the ends alone: the two spaces
// inside the sample name stay.
TEST(CpuValue, IsTheTrimmedFourthLine) {
    EXPECT_EQ(hw::cpuValue(fixture("realistic/cpu-name.txt")), "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(hw::cpuValue(fixture("realistic/cpu-threads.txt")), "12");
    EXPECT_EQ(hw::cpuValue("\nName\n----\n  Sample  CPU \n"), "Sample  CPU");
    EXPECT_EQ(hw::cpuValue("a\nb\nc\n"), "");  // a fourth line that is empty
    EXPECT_EQ(hw::cpuValue("a\nb\nc"), std::nullopt);
    EXPECT_EQ(hw::cpuValue(""), std::nullopt);
}

// The four values of the first case differ, so two fields swapped in the layout would change the
// line.
TEST(CpuLine, LaysOutTheFourValues) {
    EXPECT_EQ(hw::cpuLine({"1", "Sample CPU 3.2GHz", "6", "12"}), "CPU:1 * Sample CPU 3.2GHz 6核 12线程\n");
    // Missing values are empty; with none at all the label stands alone.
    EXPECT_EQ(hw::cpuLine({std::nullopt, "X", std::nullopt, "4"}), "CPU: * X 核 4线程\n");
    EXPECT_EQ(hw::cpuLine({}), "CPU:\n");
}

struct ScanCase {
    const char* name;
    std::string answer;
    std::string line;
};
// Gtest finds this by argument-dependent lookup, so it must stay in the namespace of ScanCase;
// without it a failure would show the object's raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// Gtest takes only letters, digits and underscores here, so "late type" becomes "late_type". Two
// names in one suite must still differ after that. The cast is needed because isalnum is undefined
// for negative char values.
std::string caseName(const ::testing::TestParamInfo<ScanCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class MemoryScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(MemoryScan, PrintsOneEntryPerCompleteRecord) { EXPECT_EQ(memoryLineOf(GetParam().answer), GetParam().line); }

// Two counted lines, capacity or speed in either order, complete a record; a type line is not
// counted. Sizes are divided by 2^30 and rounded down: 17179869184 gives 16, and 1073741823 gives
// 0. In "short list" six counted lines make three records: the second shows 3, the later of its
// two speeds, and the third shows 4, the earlier of its two.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryScan,
    ::testing::Values(
        ScanCase{"realistic", fixture("realistic/memory.txt"), "Memory:8GB 2667Mhz DDR4,8GB 2667Mhz DDR4\n"},
        ScanCase{"one", "Capacity : 17179869184\nMemoryType : 24\nSpeed : 1600\n", "Memory:16GB 1600Mhz DDR3\n"},
        ScanCase{"three", "Capacity:4294967296\nMemoryType:21\nSpeed:800\n"
                          "Capacity:2147483648\nMemoryType:22\nSpeed:667\n"
                          "Capacity:1073741824\nMemoryType:26\nSpeed:2400\n",
                 "Memory:4GB 800Mhz DDR2,2GB 667Mhz DDR2 FB-DIMM,1GB 2400Mhz DDR4\n"},
        ScanCase{"unknown type", "Capacity : 17179869184\r\nMemoryType : 20\r\nSpeed : 3200\r\n",
                 "Memory:16GB 3200Mhz \n"},
        ScanCase{"type must be two bytes", "Capacity:1073741824\nMemoryType: 026\nSpeed:1\n", "Memory:1GB 1Mhz \n"},
        ScanCase{"speed before capacity", "Speed : 2133\nMemoryType : 24\nCapacity : 8589934592\n",
                 "Memory:8GB 2133Mhz DDR3\n"},
        // A type line after the record's second counted line belongs to
        // the next record.
        ScanCase{"late type", "Capacity:1073741824\nSpeed:1\nMemoryType:26\nCapacity:2147483648\nSpeed:2\n",
                 "Memory:1GB 1Mhz ,2GB 2Mhz DDR4\n"},
        ScanCase{"small and junk sizes", "Capacity:1073741823\nSpeed:1\nCapacity:12GB\nSpeed:2\n",
                 "Memory:0GB 1Mhz ,0GB 2Mhz \n"},
        ScanCase{"incomplete last record", "Capacity:1073741824\nSpeed:1\nCapacity:1073741824\n",
                 "Memory:1GB 1Mhz \n"},
        ScanCase{"empty answer", "", "Memory:\n"},
        ScanCase{"no colon still counts", "Capacity\nSpeed\n", "Memory:0GB Mhz \n"},
        // Records without a capacity leave that list shorter than the
        // last index; the missing entries show as 0.
        ScanCase{"short list", "Capacity:1073741824\nSpeed:1\nSpeed:2\nSpeed:3\nSpeed:4\nSpeed:5\n",
                 "Memory:1GB 1Mhz ,0GB 3Mhz ,0GB 4Mhz \n"}),
    caseName);

class DiskScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(DiskScan, PrintsOneEntryPerCompleteRecord) { EXPECT_EQ(diskLineOf(GetParam().answer), GetParam().line); }

// A disk record is complete after three counted lines, and the name counts although it is not
// printed. So the nine lines of "short list" make three entries, two of them without type or size.
// Sizes round down here too: 256060514304 is a little over 238 times 2^30.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskScan,
    ::testing::Values(
        ScanCase{"realistic", fixture("realistic/disk.txt"), "Disk:931GB SSD,465GB HDD\n"},
        ScanCase{"one", "MediaType : SSD\nFriendlyName : A\nSize : 256060514304\n", "Disk:238GB SSD\n"},
        ScanCase{"three in any order",
                 "MediaType:SSD\nFriendlyName:A\nSize:1073741824\n"
                 "Size:2147483648\nMediaType:HDD\nFriendlyName:B\n"
                 "FriendlyName:C\nSize:3221225472\nMediaType:Unspecified\n",
                 "Disk:1GB SSD,2GB HDD,3GB Unspecified\n"},
        // A name that holds "Size" counts once, as the name. From the third
        // disk on a size is appended, so a name taken for a size would show.
        ScanCase{"name holding Size",
                 "MediaType:SSD\nFriendlyName:A\nSize:1073741824\nMediaType:HDD\nFriendlyName:B\nSize:2147483648\n"
                 "MediaType : SCM\r\nFriendlyName : MaxSize Disk\r\nSize : 4294967296\r\n",
                 "Disk:1GB SSD,2GB HDD,4GB SCM\n"},
        ScanCase{"junk size", "MediaType:HDD\nFriendlyName:A\nSize:n/a\n", "Disk:0GB HDD\n"},
        ScanCase{"incomplete last record", "MediaType:SSD\nFriendlyName:A\nSize:1073741824\nMediaType:HDD\n",
                 "Disk:1GB SSD\n"},
        ScanCase{"empty answer", "", "Disk:\n"},
        ScanCase{"short list", "MediaType:A\nFriendlyName:x\nSize:1073741824\n"
                               "FriendlyName:x\nFriendlyName:x\nFriendlyName:x\n"
                               "FriendlyName:x\nFriendlyName:x\nFriendlyName:x\n",
                 "Disk:1GB A,0GB ,0GB \n"}),
    caseName);
