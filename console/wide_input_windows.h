// The tool's two reads (input_rules.h) over console characters in UTF-16
// rather than bytes, so they hold whatever the console's code page.
#pragma once

#include "console/input_rules.h"

namespace console {

// Makes the two reads from `nextUnit`, which returns the next UTF-16 code
// unit (0 to 0xFFFF) or -1 at the end of input or on an error. A surrogate
// pair is one character; a lone surrogate counts as a visible character.
// Reads nothing beyond what the two reads need, except the unit after a
// lone high surrogate at the very end of the second read.
template <typename NextUnit>
void readTwiceWide(NextUnit nextUnit) {
    long pending = -1;
    for (int read = 0; read < 2; ++read) {
        for (;;) {
            long unit = pending;
            pending = -1;
            if (unit < 0) unit = nextUnit();
            if (unit < 0) return;
            char32_t ch = static_cast<char32_t>(unit);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const long low = nextUnit();
                if (low < 0) return;  // the lone surrogate ends this read, the end of input the next
                if (low >= 0xDC00 && low <= 0xDFFF)
                    ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                         (static_cast<char32_t>(low) - 0xDC00);
                else
                    pending = low;  // the next read starts with it
            }
            if (InputRules::endsRead(ch)) break;
        }
    }
}

}  // namespace console
