// The two reads over console characters (UTF-16).

#include <string>

#include <gtest/gtest.h>

#include "console/wide_input_windows.h"

namespace {

// How many code units of `typed` the two reads take.
std::size_t consumed(const std::u16string& typed) {
    // Moves only when a unit is handed out. At the end the reader gets -1, which no code unit
    // equals, and the count stays put however often it asks again.
    std::size_t next = 0;
    console::readTwiceWide([&]() -> long { return next < typed.size() ? typed[next++] : -1; });
    return next;
}

TEST(WideInput, TwoReadsByCharacter) {
    struct Case {
        const char* name;
        std::u16string typed;
        std::size_t consumed;
    };
    // A visible character ends a read at once, a blank line only at its line feed. Four blanks
    // with \r\n make 6 units and one blank with \r\n makes 3, hence 9; two surrogate pairs make 4.
    const Case cases[] = {
        {"TwoEmptyLines", u"\r\n\r\nrest", 4},
        {"BlankLinesWithWideWhiteSpace", u" \t\u3000\u00a0\r\n\u2003\r\nrest", 9},
        {"OneVisibleCharacterEndsBothReads", u"x\r\nrest", 3},
        {"ChineseTextIsVisible", u"\u4e2d\u6587\r\n", 2},
        {"ASurrogatePairIsOneCharacter", u"\U0001F600\U0001F600rest", 4},
        {"ALoneLowSurrogateIsVisible", u"\xDC00\r\nrest", 3},
        {"ALoneHighSurrogateIsVisibleAndWhatFollowsStartsTheNextRead", u"\xD800x rest", 2},
        {"ALoneHighSurrogateBeforeALineFeed", u"\xD800\nrest", 2},
        {"TheEndOfInputEndsEverything", u" \r\n  ", 5},
        {"TheEndAfterALoneHighSurrogate", u"\xD800", 1},
        {"Nothing", u"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(consumed(c.typed), c.consumed) << c.name;
}

}  // namespace
