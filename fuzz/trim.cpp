// Trimming, answer lines and field values of any bytes: trimming agrees
// with the reference (white space read as UTF-8 from the left), is
// idempotent and removes white space only; answer lines put back together
// are the answer; a field value is the trimmed piece after the first colon.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/reference.h"
#include "hardware/answer.h"
#include "text/white_space.h"

namespace {

bool onlyWhiteSpace(std::string_view removed) {
    return ref::trim(removed).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string_view t = text::trim(input);
    ref::check(t.data() >= input.data() && t.data() + t.size() <= input.data() + input.size(),
               "trim returns a piece of its text");
    ref::check(t == ref::trim(input), "trim agrees with the reference");
    ref::check(text::trim(t) == t, "trim is idempotent");
    const std::string_view before = input.substr(0, static_cast<std::size_t>(t.data() - input.data()));
    const std::string_view after = input.substr(before.size() + t.size());
    ref::check(onlyWhiteSpace(before) && onlyWhiteSpace(after), "trim removes white space only");

    std::vector<std::string_view> lines;
    for (std::string_view line : hw::AnswerLines(input)) lines.push_back(line);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
        ref::check(lines[i].find('\n') == std::string_view::npos, "an answer line holds no line feed");
    }
    ref::check(joined == input, "the answer lines make up the answer");
    ref::check(lines.size() == ref::lines(input).size(), "one answer line more than line feeds");

    for (std::string_view line : lines) {
        const std::size_t colon = line.find(':');
        std::string_view expected;
        if (colon != std::string_view::npos) {
            std::string_view rest = line.substr(colon + 1);
            expected = ref::trim(rest.substr(0, rest.find(':')));
        }
        const std::string_view value = hw::fieldValue(line);
        ref::check(value == expected, "field value is the trimmed second piece");
        ref::check(value.find(':') == std::string_view::npos, "a field value holds no colon");
    }
    return 0;
}
