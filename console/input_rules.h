// When the user's input ends the tool. The tool makes two reads; each takes
// characters one at a time (UTF-8) and ends at the first of: a line feed,
// the end of input, a read error, or a character that is not white space.
// The ending character is consumed; white space before it is skipped. A byte
// that cannot be part of a valid UTF-8 character counts as a visible
// character.
#pragma once

#include "text/utf8.h"

namespace console {

class InputRules {
public:
    enum class Step {
        More,       // the read goes on
        End,        // the read ends with this byte
        EndBefore,  // the read ends before this byte, which starts the next read
    };

    // Feeds the next byte of input.
    Step feed(unsigned char byte);

    // Whether a whole character ends the read.
    static bool endsRead(char32_t ch);

private:
    text::Utf8Reader reader_;
};

// Makes the tool's two reads from `nextByte`, which returns the next byte
// (0 to 255) or -1 at the end of input or on an error. Reads nothing beyond
// what the two reads need, except the byte that shows an incomplete
// character to be invalid at the very end of the second read.
template <typename NextByte>
void readTwice(NextByte nextByte) {
    int pending = -1;
    for (int read = 0; read < 2; ++read) {
        InputRules rules;
        for (;;) {
            int byte = pending;
            pending = -1;
            if (byte < 0) byte = nextByte();
            if (byte < 0) return;
            InputRules::Step step = rules.feed(static_cast<unsigned char>(byte));
            if (step == InputRules::Step::More) continue;
            if (step == InputRules::Step::EndBefore) pending = byte;
            break;
        }
    }
}

}  // namespace console
