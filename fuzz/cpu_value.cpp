// The processor's value: the fourth answer line, trimmed, from any answer;
// and a value put on the fourth line of a table answer, with white space of
// any kind around it and any lines after it, reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/reference.h"
#include "hardware/cpu_parse.h"

namespace {

std::string whiteRun(FuzzedDataProvider& in) {
    std::string run;
    const auto& spaces = ref::whiteSpaces();
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
        const std::string& w = spaces[in.ConsumeIntegralInRange<std::size_t>(0, spaces.size() - 1)];
        if (w != "\n") run += w;  // a line feed would end the line
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> any = hw::cpuValue(raw);
    const auto lines = ref::lines(raw);
    ref::check(any.has_value() == (lines.size() >= 4), "a value exactly where there is a fourth line");
    if (any) ref::check(*any == ref::trim(lines[3]), "the value is the fourth line, trimmed");

    FuzzedDataProvider in(data, size);
    std::string value = in.ConsumeRandomLengthString(200);
    std::erase(value, '\n');
    value = std::string(ref::trim(value));
    const std::string heading = in.ConsumeBool() ? "Name" : "NumberOfLogicalProcessors";
    const std::string eol = in.ConsumeBool() ? "\r\n" : "\n";
    std::string answer = eol + heading + eol + std::string(heading.size(), '-') + eol + whiteRun(in) + value +
                         whiteRun(in) + eol + in.ConsumeRemainingBytesAsString();
    const std::optional<std::string> got = hw::cpuValue(answer);
    ref::check(got && *got == value, "a value on the fourth line reads back unchanged");
    return 0;
}
