// White space, the one definition that trimming answers and the rules for
// the user's Enter share: U+0009 to U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
#pragma once

#include <string_view>

namespace text {

bool isWhiteSpace(char32_t ch);

// `text` without white space at either end, its characters read as UTF-8.
// Bytes that form no valid character are not white space and stop the trim.
std::string_view trim(std::string_view text);

}  // namespace text
