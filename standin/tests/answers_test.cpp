/*
 * Pins the exact text of the answers, down to padding, CRLF line ends and closing blank lines.
 * Hand-made packages, memory modules and disks go straight into the answer functions, so the
 * expected strings depend on no machine. The last test covers the other direction: queryOf must
 * turn each query constant of the hw headers into its Query value, and near misses or unrelated
 * texts into nullopt.
 */
#include "standin/answers.h"
#include "standin/layouts.h"

#include <gtest/gtest.h>

#include "hardware/cpu_parse.h"
#include "hardware/disk_parse.h"
#include "hardware/memory_parse.h"
#include "standin/query.h"

namespace standin {
namespace {

// Equal on purpose: the name, core and thread tables must still give one row per package, and
// neither merge the two nor add up their figures.
const std::vector<Package> kTwoXeons = {{"Intel(R) Xeon(R) CPU E5-2637 v4 @ 3.50GHz", 4, 8},
                                        {"Intel(R) Xeon(R) CPU E5-2637 v4 @ 3.50GHz", 4, 8}};

TEST(ProcessorAnswers, TablesAsPowerShellWritesThem) {
    EXPECT_EQ(processorNameAnswer(kTwoXeons),
              "\r\nName\r\n----\r\n"
              "Intel(R) Xeon(R) CPU E5-2637 v4 @ 3.50GHz\r\n"
              "Intel(R) Xeon(R) CPU E5-2637 v4 @ 3.50GHz\r\n\r\n\r\n");
    EXPECT_EQ(processorCountAnswer(kTwoXeons), "\r\nCount\r\n-----\r\n    2\r\n\r\n\r\n");
    EXPECT_EQ(processorCoresAnswer(kTwoXeons),
              "\r\nNumberOfCores\r\n-------------\r\n            4\r\n            4\r\n\r\n\r\n");
    // Right-aligned numbers end under the heading's last character: the heading has 25 characters,
    // so 24 blanks come before the 8.
    EXPECT_EQ(processorLogicalAnswer(kTwoXeons),
              "\r\nNumberOfLogicalProcessors\r\n-------------------------\r\n"
              "                        8\r\n                        8\r\n\r\n\r\n");
}

TEST(TableAnswer, NumbersWiderThanTheHeadingPushItRight) {
    // The column is as wide as its widest cell. "123456" takes 6 characters and "Count" 5, so the
    // heading and its dashes move right by one blank, and "7" gets five. The dashes keep the
    // heading's length.
    EXPECT_EQ(tableAnswer("Count", {"123456", "7"}, Align::Right),
              "\r\n Count\r\n -----\r\n123456\r\n     7\r\n\r\n\r\n");
    // Without rows there is no heading either: the answer is wholly empty.
    EXPECT_EQ(tableAnswer("Name", {}, Align::Left), "");
}

// One Win32_PhysicalMemory object in the list layout.
std::string memoryObject(std::string_view capacity, std::string_view type, std::string_view speed) {
    // Names are padded to the 16 characters of __PROPERTY_COUNT, the longest, so that the colons
    // line up.
    return "__GENUS          : 2\r\n"
           "__CLASS          : Win32_PhysicalMemory\r\n"
           "__SUPERCLASS     : \r\n"
           "__DYNASTY        : \r\n"
           "__RELPATH        : \r\n"
           "__PROPERTY_COUNT : 3\r\n"
           "__DERIVATION     : {}\r\n"
           "__SERVER         : \r\n"
           "__NAMESPACE      : \r\n"
           "__PATH           : \r\n"
           "Capacity         : " + std::string(capacity) + "\r\n"
           "MemoryType       : " + std::string(type) + "\r\n"
           "Speed            : " + std::string(speed) + "\r\n"
           "PSComputerName   : \r\n";
}

TEST(MemoryAnswer, WmiObjectListWithUnknownFiguresLeftEmpty) {
    // A nullopt capacity or speed leaves nothing after the colon, while a memory type of 0 is
    // still printed as 0.
    EXPECT_EQ(memoryAnswer({{17179869184ull, 3200, 26}, {std::nullopt, std::nullopt, 0}}),
              "\r\n" + memoryObject("17179869184", "26", "3200") + "\r\n" + memoryObject("", "0", "") +
                  "\r\n\r\n");
    EXPECT_EQ(memoryAnswer({}), "");
}

TEST(DiskAnswer, FormatListWithNamesOnOneLine) {
    // The CR, the LF and the tab each count as a blank: the two inside the name stay as two
    // blanks, the one at its end goes. A raw line end would split the FriendlyName entry over two
    // lines of the list.
    EXPECT_EQ(diskAnswer({{"nvme0n1", "Samsung SSD 970 EVO Plus 1TB", "SSD", 1000204886016},
                          {"sda", "Odd\r\nName\t", "HDD", 2000398934016}}),
              "\r\n"
              "MediaType    : SSD\r\n"
              "FriendlyName : Samsung SSD 970 EVO Plus 1TB\r\n"
              "Size         : 1000204886016\r\n"
              "\r\n"
              "MediaType    : HDD\r\n"
              "FriendlyName : Odd  Name\r\n"
              "Size         : 2000398934016\r\n"
              "\r\n\r\n");
}

TEST(QueryOf, ExactlyTheTextsHwglanceSends) {
    const std::pair<std::string_view, Query> known[] = {
        {hw::kCpuNameQuery, Query::CpuName},
        {hw::kCpuCountQuery, Query::CpuCount},
        {hw::kCpuCoresQuery, Query::CpuCores},
        {hw::kCpuLogicalProcessorsQuery, Query::CpuLogicalProcessors},
        {hw::kMemoryQuery, Query::Memory},
        {hw::kDiskQuery, Query::Disks},
    };
    for (const auto& [text, query] : known) EXPECT_EQ(queryOf(text), query) << text;
    // The match is exact, so even a changed or added blank makes a text unknown.
    for (const char* other : {
             "Get-WmiObject -Class Win32_Processor | Select Name",  // one blank, not two
             "Get-WmiObject -Class Win32_Processor | select Name |measure | select count",
             "get-physicaldisk |select mediaType,FriendlyName,Size | format-list",
             "Get-PhysicalDisk |select mediaType,FriendlyName,Size | format-list ",
             "",
             "Remove-Item -Recurse C:\\",
         })
        EXPECT_EQ(queryOf(other), std::nullopt) << other;
}

}  // namespace
}  // namespace standin
