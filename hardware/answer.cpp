#include "hardware/answer.h"

#include <limits>

#include "text/white_space.h"

namespace hw {

std::string_view fieldValue(std::string_view line) {
    std::size_t first = line.find(':');
    if (first == std::string_view::npos) return {};
    std::string_view rest = line.substr(first + 1);
    return text::trim(rest.substr(0, rest.find(':')));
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
