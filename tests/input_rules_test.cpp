#include <string>

#include <gtest/gtest.h>

#include "console/input_rules.h"

namespace {

// How many bytes of `input` the tool's two reads consume.
std::size_t consumed(const std::string& input) {
    std::size_t next = 0;
    console::readTwice([&]() -> int {
        if (next == input.size()) return -1;
        return static_cast<unsigned char>(input[next++]);
    });
    return next;
}

struct InputCase {
    const char* name;
    std::string input;
    std::size_t consumed;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class TwoReads : public ::testing::TestWithParam<InputCase> {};

TEST_P(TwoReads, ConsumeOnlyWhatTheyNeed) { EXPECT_EQ(consumed(GetParam().input), GetParam().consumed); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoReads,
    ::testing::Values(
        InputCase{"empty", "", 0}, InputCase{"two_enters", "\n\nrest", 2},
        InputCase{"blank_lines", " \t\r\n \v\f\r\nrest", 9},
        InputCase{"one_visible_character", "x\nrest", 2},  // "x", then the line feed
        InputCase{"visible_characters", "ab\n", 2},        // each read ends at one
        InputCase{"control_character", "\x01\x02", 2},
        InputCase{"wide_white_space", "\xE3\x80\x80\xC2\xA0\n\xE2\x80\xA8\nrest", 10},
        InputCase{"wide_visible_character", "\xE4\xB8\xAD\nrest", 4},  // the whole character
        InputCase{"input_ends_in_the_first_read", "  ", 2},
        // An invalid byte counts as a visible character. A lead byte shown
        // invalid by the byte after it ends the read before that byte,
        // which starts the second read.
        InputCase{"stray_continuation", "\x85\nrest", 2}, InputCase{"invalid_lead", "\xFF\xC0rest", 2},
        InputCase{"lead_then_line_feed", "\xC2\nrest", 2},
        InputCase{"lead_then_white_space", "\xE3\x80 \nrest", 4},
        InputCase{"overlong", "\xE0\x80\x80", 2},  // E0 80 is never valid: E0, then 80
        InputCase{"surrogate", "\xED\xA0\x80", 2}));

TEST(WholeCharacters, EndTheReadUnlessWhiteSpace) {
    EXPECT_TRUE(console::InputRules::endsRead(U'\n'));
    EXPECT_FALSE(console::InputRules::endsRead(U'\r'));
    EXPECT_FALSE(console::InputRules::endsRead(U'\u3000'));
    EXPECT_FALSE(console::InputRules::endsRead(U'\u0085'));
    EXPECT_TRUE(console::InputRules::endsRead(U'\u200B'));  // zero width space is not white space
    EXPECT_TRUE(console::InputRules::endsRead(U'中'));
}
}  // namespace
