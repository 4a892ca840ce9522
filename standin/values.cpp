#include "standin/values.h"

namespace standin {

std::string_view trimAscii(std::string_view text) {
    // Each character tested here rather than looked up in the set of
    // blanks: this runs for every line of /proc/cpuinfo, which a machine of
    // thousands of processors makes hundreds of thousands of lines long.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace standin
