// Whole GiB of any text agrees with the 128-bit reading and never
// overflows (UndefinedBehaviorSanitizer watches the arithmetic).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/reference.h"
#include "hardware/answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int64_t got = hw::wholeGiB(text);
    ref::check(got == ref::wholeGiB(text), "wholeGiB agrees with the 128-bit reference");
    // The same number with the digits alone kept: signs and digits are the
    // only bytes that can matter.
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    ref::check(hw::wholeGiB(digits) == ref::wholeGiB(digits), "wholeGiB of the digits agrees");
    ref::check(hw::wholeGiB(digits) >= 0, "wholeGiB of unsigned digits is never negative");
    ref::check(hw::wholeGiB("-" + digits) == -hw::wholeGiB(digits) ||
                   hw::wholeGiB(digits) == INT64_MAX / (1LL << 30),
               "a minus sign negates the GiB (below the bound)");
    return 0;
}
