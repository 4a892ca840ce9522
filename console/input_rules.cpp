/*
 * Assembles input bytes into UTF-8 characters and ends a read at the first one that is a line feed
 * or not white space.
 */
#include "console/input_rules.h"

#include "text/white_space.h"

namespace console {

// The line feed is tested first, so it ends the read whatever isWhiteSpace says of it.
bool InputRules::endsRead(char32_t ch) { return ch == U'\n' || !text::isWhiteSpace(ch); }

InputRules::Step InputRules::feed(unsigned char byte) {
    switch (reader_.feed(byte)) {
        case text::Utf8Reader::Step::More: return Step::More;
        case text::Utf8Reader::Step::Character: return endsRead(reader_.value()) ? Step::End : Step::More;
        case text::Utf8Reader::Step::Invalid: return Step::End;  // a visible character
        // With 0xC3 then 'a', the cut-off character ends this read and readTwice feeds 'a' to the
        // next.
        case text::Utf8Reader::Step::InvalidBefore: return Step::EndBefore;
    }
    return Step::End;
}

}  // namespace console
