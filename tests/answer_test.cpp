/*
 * Checks the steps that turn a query's text answer into report text: splitting it into lines,
 * cutting a field out at the colons, reading a byte count as whole GiB, keeping the entries and
 * ending the printed line. Each helper is tested alone on literal input. Malformed text is
 * expected to give an empty string, 0 or a range bound, not an error.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "hardware/answer.h"

using hw::fieldValue;
using hw::wholeGiB;

namespace {

using Lines = std::vector<std::string_view>;

Lines answerLines(std::string_view answer) {
    Lines lines;
    // The vector holds views, not copies, so the text behind them must outlive it, as string
    // literals do.
    for (std::string_view line : hw::AnswerLines(answer)) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(AnswerLines, SplitsAtEveryLineFeedKeepingCarriageReturns) {
    // n line feeds give n + 1 lines: an empty answer is one empty line, and a final line feed
    // leaves an empty line after it.
    EXPECT_EQ(answerLines(""), Lines{""});
    EXPECT_EQ(answerLines("\n"), (Lines{"", ""}));
    EXPECT_EQ(answerLines("\r\nName\r\n----\r\nx\r\n"), (Lines{"\r", "Name\r", "----\r", "x\r", ""}));
    EXPECT_EQ(answerLines("a\n\nb"), (Lines{"a", "", "b"}));
}

struct FieldCase {
    std::string line;
    std::string value;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class FieldValue : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldValue, IsTheTrimmedSecondColonPiece) {
    EXPECT_EQ(fieldValue(GetParam().line), GetParam().value);
}

// "Size::5" splits into "Size", "" and "5", so its value is empty. Trimming takes the carriage
// return but leaves the blank inside "a b".
INSTANTIATE_TEST_SUITE_P(Cases, FieldValue,
                         ::testing::Values(FieldCase{"Speed            : 2667\r", "2667"},
                                           FieldCase{"__PATH : \\\\PC\\root\\cimv2:Win32", "\\\\PC\\root\\cimv2"},
                                           FieldCase{"MediaType :", ""},
                                           FieldCase{"Speed", ""},  // no colon
                                           FieldCase{"Size::5", ""},
                                           FieldCase{": a b :", "a b"}));

struct GiBCase {
    std::string text;
    std::int64_t gib;
};
void PrintTo(const GiBCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class WholeGiB : public ::testing::TestWithParam<GiBCase> {};

TEST_P(WholeGiB, ReadsSigned64BitAndTruncates) { EXPECT_EQ(wholeGiB(GetParam().text), GetParam().gib); }

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

// 1000204886016 / 2^30 is about 931.5 and gives 931. Out-of-range text is held to the 64-bit limit
// before the division, so the largest result is 8589934591; leading zeros do not count towards the
// range.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeGiB,
    ::testing::Values(
        GiBCase{"", 0}, GiBCase{"-", 0}, GiBCase{"+", 0}, GiBCase{"x", 0},
        GiBCase{"8589934592", 8}, GiBCase{"+8589934592", 8}, GiBCase{"1073741823", 0},
        GiBCase{"1073741824", 1}, GiBCase{"1000204886016", 931}, GiBCase{"-1073741823", 0},
        GiBCase{"-3221225472", -3}, GiBCase{"-3221225471", -2},  // toward zero
        GiBCase{"8589934592x", 0}, GiBCase{"85 89", 0}, GiBCase{" 8589934592", 0},
        GiBCase{"+-1", 0}, GiBCase{"00000000000000000000000008589934592", 8},
        GiBCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max() / kGiB},
        GiBCase{"9223372036854775808", std::numeric_limits<std::int64_t>::max() / kGiB},
        GiBCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min() / kGiB},
        GiBCase{"-9223372036854775809", std::numeric_limits<std::int64_t>::min() / kGiB},
        GiBCase{"99999999999999999999999999", std::numeric_limits<std::int64_t>::max() / kGiB},
        // Digits beyond the range before the junk: the bound, not 0.
        GiBCase{"99999999999999999999x", std::numeric_limits<std::int64_t>::max() / kGiB},
        GiBCase{"-99999999999999999999x", std::numeric_limits<std::int64_t>::min() / kGiB}));

TEST(ReportList, OverwritesTheFirstTwoEntriesAndAppendsLaterOnes) {
    hw::ReportList<int> list;
    EXPECT_EQ(list.entries, (std::vector<int>{0, 0}));
    // Storing 1 before 0 shows that these two have fixed places. Record 5 later lands at index 3,
    // so at() takes a position, not a record number.
    list.store(1, 11);
    list.store(0, 10);
    list.store(2, 12);
    list.store(5, 15);  // appended at the end, whatever its record
    EXPECT_EQ(list.entries, (std::vector<int>{10, 11, 12, 15}));
    EXPECT_EQ(list.at(3), 15);
    EXPECT_EQ(list.at(4), 0);  // past the end: the empty value
    EXPECT_EQ(list.at(-1), 0);
}

TEST(ReportLine, DropsTheFinalCommaOrShowsTheLabelAlone) {
    EXPECT_EQ(hw::reportLine("Disk:", "931GB SSD,"), "Disk:931GB SSD\n");
    EXPECT_EQ(hw::reportLine("Disk:", ""), "Disk:\n");
}
