/*
 * Turns a list such as "0-3,8" into ranges by cutting one item at a time off the front of the
 * text; one bad item voids the whole list.
 */
#include "standin/cpu_list.h"

#include "standin/cpu_list_internal.h"
#include "standin/values.h"

namespace standin {

std::optional<std::vector<CpuRange>> parseCpuList(std::string_view text) {
    std::vector<CpuRange> ranges;
    text = trimAscii(text);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const std::size_t dash = item.find('-');
        const auto first = parseNumber<unsigned>(item.substr(0, dash));
        // A lone number is a range of one, so "8" gives {8, 8}; "3-1" and "-3" are refused below.
        const auto last = dash == std::string_view::npos ? first : parseNumber<unsigned>(item.substr(dash + 1));
        if (!first || !last || *first > *last || *last > kMaxCpu) return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma != std::string_view::npos && text.empty()) return std::nullopt;  // "0-3,"
    }
    return ranges;
}

}  // namespace standin
