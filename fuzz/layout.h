// Answers in PowerShell's list layout, as the stand-in writes them: a blank
// line, then each object's properties as "<name padded to the object's
// longest name> : <value>", a blank line after each object and one more at
// the end, every line ending in CR LF. Extra lines that name no property
// can be mixed in anywhere.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/reference.h"

using Property = std::pair<std::string, std::string>;

// A line of fuzzed bytes that holds none of `names` (and no line feed).
inline std::string extraLine(FuzzedDataProvider& in, const std::vector<std::string_view>& names) {
    std::string line = in.ConsumeRandomLengthString(80);
    std::erase(line, '\n');
    for (std::string_view name : names)
        if (ref::has(line, name)) return "__PATH : ";
    return line;
}

class ListAnswer {
public:
    ListAnswer(FuzzedDataProvider& in, std::initializer_list<std::string_view> names) : in_(in), names_(names) {
        text_ = "\r\n";
    }

    void object(const std::vector<Property>& properties) {
        std::size_t width = 0;
        for (const auto& [name, value] : properties) width = std::max(width, name.size());
        for (const auto& [name, value] : properties) {
            maybeExtra();
            text_ += name + std::string(width - name.size(), ' ') + " : " + value + "\r\n";
        }
        maybeExtra();
        text_ += "\r\n";
    }

    std::string finish() {
        maybeExtra();
        return text_ + "\r\n";
    }

private:
    void maybeExtra() {
        while (in_.remaining_bytes() > 0 && in_.ConsumeIntegralInRange(0, 3) == 0) {
            text_ += extraLine(in_, names_);
            text_ += in_.ConsumeBool() ? "\r\n" : "\n";
        }
    }

    FuzzedDataProvider& in_;
    std::vector<std::string_view> names_;
    std::string text_;
};

// Bytes above the 64-bit signed range read as its bound.
inline std::int64_t expectedGiB(std::uint64_t bytes) {
    const std::uint64_t clamped = std::min<std::uint64_t>(bytes, INT64_MAX);
    return static_cast<std::int64_t>(clamped / (1ULL << 30));
}
