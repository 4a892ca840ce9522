#include "hardware/text.h"

#include <array>
#include <limits>

namespace hw {

namespace {

// Every white-space character outside ASCII, in its UTF-8 form.
// U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F
// and U+3000.
constexpr std::array<std::string_view, 19> kWideWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool isAsciiWhiteSpace(char c) { return (c >= '\t' && c <= '\r') || c == ' '; }

// A lead byte is never a continuation byte, so an encoding found at either
// end of the text is always a whole character there, whatever stands beside.
template <typename Match>
std::size_t findWide(Match match) {
    for (std::string_view ws : kWideWhiteSpace)
        if (match(ws)) return ws.size();
    return 0;
}

}  // namespace

std::vector<std::string_view> answerLines(std::string_view answer) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = answer.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(answer.substr(start));
            return lines;
        }
        lines.push_back(answer.substr(start, lf - start));
        start = lf + 1;
    }
}

std::size_t whiteSpaceAtStart(std::string_view text) {
    if (text.empty()) return 0;
    if (isAsciiWhiteSpace(text.front())) return 1;
    return findWide([text](std::string_view ws) { return text.starts_with(ws); });
}

std::size_t whiteSpaceAtEnd(std::string_view text) {
    if (text.empty()) return 0;
    if (isAsciiWhiteSpace(text.back())) return 1;
    return findWide([text](std::string_view ws) { return text.ends_with(ws); });
}

std::string_view trim(std::string_view text) {
    while (std::size_t n = whiteSpaceAtStart(text)) text.remove_prefix(n);
    while (std::size_t n = whiteSpaceAtEnd(text)) text.remove_suffix(n);
    return text;
}

std::string_view fieldValue(std::string_view line) {
    std::size_t first = line.find(':');
    if (first == std::string_view::npos) return {};
    std::string_view rest = line.substr(first + 1);
    return trim(rest.substr(0, rest.find(':')));
}

std::int64_t wholeGiB(std::string_view value) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty()) return 0;
    // The magnitude may reach 2^63 for a negative number.
    const std::uint64_t limit = negative ? kMax + 1 : kMax;
    std::uint64_t magnitude = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;  // out of range: the nearest bound
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t kGiB = 1024ULL * 1024 * 1024;
    // Dividing the magnitude and then applying the sign truncates toward zero
    // exactly as three truncating divisions of the signed value do.
    const auto gib = static_cast<std::int64_t>(magnitude / kGiB);
    return negative ? -gib : gib;
}

std::string reportLine(std::string_view label, std::string_view accumulator) {
    if (!accumulator.empty()) accumulator.remove_suffix(1);
    std::string line;
    line.reserve(label.size() + accumulator.size() + 1);
    line.append(label).append(accumulator) += '\n';
    return line;
}

}  // namespace hw
