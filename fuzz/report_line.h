// Reads a printed report line entry by entry: "<label>" then the entries,
// then one line feed, and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/reference.h"

class LineReader {
public:
    LineReader(std::string_view line, std::string_view label) : rest_(line) { expect(label); }

    void expect(std::string_view text) {
        ref::check(rest_.substr(0, text.size()) == text, "the line holds the expected text");
        rest_.remove_prefix(text.size());
    }

    // A whole-GiB figure: a signed decimal number within what 64-bit bytes
    // allow, without leading zeros.
    void gib() {
        std::size_t n = 0;
        if (n < rest_.size() && rest_[n] == '-') ++n;
        const std::size_t digits = n;
        while (n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') ++n;
        ref::check(n > digits, "a GiB figure has digits");
        ref::check(rest_[digits] != '0' || n == digits + 1, "a GiB figure has no leading zero");
        const __int128 value = std::stoll(std::string(rest_.substr(0, n)));
        ref::check(value <= INT64_MAX / (1LL << 30) && value >= INT64_MIN / (1LL << 30),
                   "a GiB figure fits 64-bit bytes");
        rest_.remove_prefix(n);
    }

    void end() { ref::check(rest_ == "\n", "the line ends with one line feed after the last entry"); }

private:
    std::string_view rest_;
};
