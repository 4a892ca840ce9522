// Values in the texts the kernel and udev write: without the blanks at
// either end, and numbers read whole.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace standin {

// `text` without ASCII white space at either end.
std::string_view trimAscii(std::string_view text);

// `text` read whole as a number in `base`; none where it is empty, holds
// anything else or is out of range.
template <typename T>
std::optional<T> parseNumber(std::string_view text, int base = 10) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace standin
