// Shared helpers for reading PowerShell's text answers: answer lines,
// property field values, whole GiB and report lists. Everything here is
// pure: bytes in, values out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hw {

// The answer's lines, walked in order without copying: the answer split at
// every line feed, empty pieces included; a line keeps a carriage return
// that stood before its line feed. An empty answer has one empty line. The
// lines point into the answer.
class AnswerLines {
public:
    explicit AnswerLines(std::string_view answer) : answer_(answer) {}

    struct End {};
    class Iterator {
    public:
        explicit Iterator(std::string_view answer) : rest_(answer) { advance(); }
        std::string_view operator*() const { return line_; }
        Iterator& operator++() {
            advance();
            return *this;
        }
        bool operator==(End) const { return done_; }

    private:
        void advance() {
            if (last_) {
                done_ = true;
                return;
            }
            const std::size_t lf = rest_.find('\n');
            line_ = rest_.substr(0, lf);
            if (lf == std::string_view::npos) last_ = true;
            else rest_.remove_prefix(lf + 1);
        }

        std::string_view rest_, line_;
        bool last_ = false;  // line_ is the piece after the last line feed
        bool done_ = false;
    };

    Iterator begin() const { return Iterator(answer_); }
    End end() const { return {}; }

private:
    std::string_view answer_;
};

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
