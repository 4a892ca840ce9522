#include "standin/name_order.h"

namespace standin {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits, or of other characters, that starts at `at`.
std::string_view runAt(std::string_view name, std::size_t at) {
    std::size_t end = at;
    while (end < name.size() && isDigit(name[end]) == isDigit(name[at])) ++end;
    return name.substr(at, end - at);
}

}  // namespace

bool kernelNameLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = isDigit(a[i]), digitsB = isDigit(b[j]);
        if (digitsA != digitsB) return digitsA;  // as in ASCII, digits first
        std::string_view ra = runAt(a, i), rb = runAt(b, j);
        i += ra.size();
        j += rb.size();
        if (digitsA) {
            while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
            while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
        } else if (ra.front() != rb.front()) {
            return ra.front() < rb.front();  // another kind of disk
        }
        // Shorter first: for numbers without leading zeros that is the
        // smaller, for letters the kernel's order of sda ... sdz, sdaa.
        if (ra.size() != rb.size()) return ra.size() < rb.size();
        if (ra != rb) return ra < rb;
    }
    if ((i < a.size()) != (j < b.size())) return i == a.size();
    return a < b;
}

}  // namespace standin
