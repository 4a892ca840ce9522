// Reading UTF-8, one byte at a time or one character at either end of a
// text. Overlong forms, surrogates and code points beyond U+10FFFF are no
// characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

class Utf8Reader {
public:
    enum class Step {
        More,           // the character goes on
        Character,      // this byte ends a whole character: value()
        Invalid,        // this byte is no character, nor part of one
        InvalidBefore,  // the bytes before this one are no character; this
                        // byte was not taken and starts the next one
    };

    Step feed(unsigned char byte);

    // The code point of the character that the last Step::Character ended.
    char32_t value() const { return value_; }

private:
    unsigned char lead_ = 0;  // lead byte of a character whose second byte is still to come
    int missing_ = 0;         // continuation bytes still to come
    char32_t value_ = 0;      // code point so far
};

struct Utf8Character {
    std::size_t size = 0;  // bytes taken
    bool valid = false;    // a whole character, or bytes that form none
    char32_t value = 0;    // the code point where valid
};

// The character that `text` starts with: read from the left, an invalid
// piece is the lead byte and the continuation bytes that fit it before the
// sequence broke. Nothing for the empty text.
Utf8Character firstCharacter(std::string_view text);

// The character that `text` ends with, as reading from the left would find
// it; where the last bytes are no whole character, one invalid byte.
Utf8Character lastCharacter(std::string_view text);

}  // namespace text
