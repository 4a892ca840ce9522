#include "text/utf8.h"

namespace text {

Utf8Reader::Step Utf8Reader::feed(unsigned char byte) {
    if (missing_ == 0) {
        if (byte < 0x80) {
            value_ = byte;
            return Step::Character;
        }
        lead_ = byte;
        if (byte >= 0xC2 && byte <= 0xDF) {
            missing_ = 1;
            value_ = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            missing_ = 2;
            value_ = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            missing_ = 3;
            value_ = byte & 0x07;
        } else {
            lead_ = 0;
            return Step::Invalid;  // a byte that never starts a character
        }
        return Step::More;
    }

    // The second byte's range also rules out overlong forms, surrogates and
    // code points beyond U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead_ == 0xE0) low = 0xA0;
    else if (lead_ == 0xED) high = 0x9F;
    else if (lead_ == 0xF0) low = 0x90;
    else if (lead_ == 0xF4) high = 0x8F;
    lead_ = 0;
    if (byte < low || byte > high) {
        missing_ = 0;
        return Step::InvalidBefore;
    }
    value_ = (value_ << 6) | (byte & 0x3F);
    return --missing_ > 0 ? Step::More : Step::Character;
}

Utf8Character firstCharacter(std::string_view text) {
    Utf8Reader reader;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (reader.feed(static_cast<unsigned char>(text[i]))) {
            case Utf8Reader::Step::More: break;
            case Utf8Reader::Step::Character: return {i + 1, true, reader.value()};
            case Utf8Reader::Step::Invalid: return {i + 1, false, 0};
            case Utf8Reader::Step::InvalidBefore: return {i, false, 0};
        }
    }
    return {text.size(), false, 0};  // the text ends inside a character
}

Utf8Character lastCharacter(std::string_view text) {
    if (text.empty()) return {};
    // A character is at most four bytes and its lead byte is never a
    // continuation byte, so a whole character at the end starts at the last
    // non-continuation byte among the last four.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const Utf8Character found = firstCharacter(text.substr(start));
    if (found.valid && found.size == text.size() - start) return found;
    return {1, false, 0};
}

}  // namespace text
