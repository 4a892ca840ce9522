#include "standin/values.h"

namespace standin {

std::string_view trimAscii(std::string_view text) {
    // A plain loop: run on every line of a large /proc/cpuinfo, it costs a
    // tenth of a search of the blanks' set per character.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace standin
