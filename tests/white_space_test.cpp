#include <string>

#include <gtest/gtest.h>

#include "text/utf8.h"
#include "text/white_space.h"

using text::trim;

struct TrimCase {
    std::string in;
    std::string out;
};
void PrintTo(const TrimCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.in); }

class Trim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesWhiteSpaceAtBothEndsOnly) { EXPECT_EQ(trim(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Trim,
    ::testing::Values(
        TrimCase{"", ""}, TrimCase{" \t\n\v\f\r", ""}, TrimCase{"  6\r", "6"},
        TrimCase{"Sample CPU  3.2GHz\r", "Sample CPU  3.2GHz"},  // inner blanks stay
        // Every white-space character outside ASCII, in its UTF-8 form.
        TrimCase{"\xC2\x85\xC2\xA0\xE1\x9A\x80" "x" "\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8", "x"},
        TrimCase{"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80x\xE3\x80\x80", "x"},
        TrimCase{"\xE2\x80\x85x\xE2\x80\x86\xE2\x80\x87", "x"},
        // Neighbours of white space are not white space.
        TrimCase{"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"}, TrimCase{"\xC2\xA1", "\xC2\xA1"},
        TrimCase{"\x1C" "x\x1F", "\x1C" "x\x1F"},
        // A byte that is no valid character stops the trim, even before
        // white space: the lone lead byte and the stray continuation stay.
        TrimCase{" \xC2 x", "\xC2 x"}, TrimCase{"x \x85 ", "x \x85"},
        TrimCase{" \xE2\x80 ", "\xE2\x80"}, TrimCase{"\xC0\xA0 ", "\xC0\xA0"}));

TEST(Utf8, TheLastCharacterIsTheOneReadingFromTheLeftEndsWith) {
    EXPECT_EQ(text::lastCharacter("a\xE3\x80\x80").value, U'\u3000');
    EXPECT_EQ(text::lastCharacter("a\xE3\x80\x80").size, 3u);
    EXPECT_FALSE(text::lastCharacter("\x80\x80\x80\x80").valid);  // continuations only
    EXPECT_FALSE(text::lastCharacter("\xE3\x80").valid);          // cut short
    EXPECT_EQ(text::lastCharacter("\xE3\x80").size, 1u);
    EXPECT_FALSE(text::lastCharacter("\xC0\x80").valid);  // overlong
    EXPECT_EQ(text::firstCharacter("\xF0\x9F\x98\x80x").value, U'\U0001F600');
    EXPECT_EQ(text::firstCharacter("\xE3\x80 ").size, 2u);  // the piece before the break
}
