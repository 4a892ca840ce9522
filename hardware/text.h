// Shared helpers for reading PowerShell's text answers: answer lines, white
// space and trimming, property field values, whole GiB and report lists.
// Everything here is pure: bytes in, values out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hw {

// The answer split at every line feed, in order, empty pieces included; a
// piece keeps a carriage return that stood before its line feed. An empty
// answer gives one empty line. The views point into `answer`.
std::vector<std::string_view> answerLines(std::string_view answer);

// Length in bytes of the white-space character (UTF-8) that `text` starts
// with, or 0 when it does not start with one.
std::size_t whiteSpaceAtStart(std::string_view text);

// Length in bytes of the white-space character (UTF-8) that `text` ends
// with, or 0 when it does not end with one.
std::size_t whiteSpaceAtEnd(std::string_view text);

// `text` without white space at either end. A byte that is not part of a
// valid UTF-8 character is not white space and stops the trim.
std::string_view trim(std::string_view text);

// The text between the first colon and the second colon (or the end of the
// line), trimmed. A line without a colon has the empty field value.
std::string_view fieldValue(std::string_view line);

// A field value read as a signed 64-bit decimal integer (0 when it does not
// read as one, the nearest bound when it is out of range), then divided by
// 1024 three times, truncating toward zero.
std::int64_t wholeGiB(std::string_view value);

// "<label><accumulator less its final comma>\n"; an empty accumulator gives
// the label alone.
std::string reportLine(std::string_view label, std::string_view accumulator);

// A growable list that starts with two empty entries: a value for record 0
// or 1 overwrites that entry, a value for a later record is appended.
template <typename T>
struct ReportList {
    std::vector<T> entries = std::vector<T>(2);

    void store(long record, T value) {
        if (record == 0 || record == 1) {
            entries[static_cast<std::size_t>(record)] = std::move(value);
        } else {
            entries.push_back(std::move(value));
        }
    }

    // Entry i, or the empty value where the list is shorter than that.
    T at(long i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= entries.size()) return T{};
        return entries[static_cast<std::size_t>(i)];
    }
};

}  // namespace hw
