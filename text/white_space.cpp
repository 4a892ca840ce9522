/*
 * Trims by taking whole characters off a view, first from the left, then from the right.
 */
#include "text/white_space.h"

#include "text/utf8.h"

namespace text {

bool isWhiteSpace(char32_t ch) {
    return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || ch == 0x85 || ch == 0xA0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

std::string_view trim(std::string_view text) {
    // Emptiness is tested before a character is read; "  6\r" loses two blanks here and the \r in
    // the next loop.
    for (Utf8Character c; !text.empty() && (c = firstCharacter(text)).valid && isWhiteSpace(c.value);)
        text.remove_prefix(c.size);
    for (Utf8Character c; !text.empty() && (c = lastCharacter(text)).valid && isWhiteSpace(c.value);)
        text.remove_suffix(c.size);
    return text;
}

}  // namespace text
