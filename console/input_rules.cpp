#include "console/input_rules.h"

namespace console {

bool isWhiteSpace(char32_t ch) {
    return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || ch == 0x85 || ch == 0xA0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 ||
           ch == 0x2029 || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

InputRules::Step InputRules::feed(unsigned char byte) {
    if (missing_ == 0) {
        if (byte < 0x80) return endsRead(byte) ? Step::End : Step::More;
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
            return Step::End;  // a byte that never starts a character
        }
        return Step::More;
    }

    // The second byte's range also rules out overlong forms, surrogates and
    // code points beyond U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead_ != 0) {
        if (lead_ == 0xE0) low = 0xA0;
        else if (lead_ == 0xED) high = 0x9F;
        else if (lead_ == 0xF0) low = 0x90;
        else if (lead_ == 0xF4) high = 0x8F;
        lead_ = 0;
    }
    if (byte < low || byte > high) {
        missing_ = 0;
        lead_ = 0;
        return Step::EndBefore;  // the bytes so far are no character: visible
    }
    value_ = (value_ << 6) | (byte & 0x3F);
    if (--missing_ > 0) return Step::More;
    return endsRead(value_) ? Step::End : Step::More;
}

}  // namespace console
