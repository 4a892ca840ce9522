// Trimming, answer lines and field values of any bytes: trimming agrees
// with the reference (white space read as UTF-8 from the left), is
// idempotent and removes white space only; answer lines put back together
// are the answer; a field value is the trimmed piece after the first colon.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/reference.h"
#include "hardware/text.h"

namespace {

bool onlyWhiteSpace(std::string_view removed) {
    return ref::trim(removed).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string_view t = hw::trim(text);
    ref::check(t.data() >= text.data() && t.data() + t.size() <= text.data() + text.size(),
               "trim returns a piece of its text");
    ref::check(t == ref::trim(text), "trim agrees with the reference");
    ref::check(hw::trim(t) == t, "trim is idempotent");
    const std::string_view before = text.substr(0, static_cast<std::size_t>(t.data() - text.data()));
    const std::string_view after = text.substr(before.size() + t.size());
    ref::check(onlyWhiteSpace(before) && onlyWhiteSpace(after), "trim removes white space only");

    const auto lines = hw::answerLines(text);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
        ref::check(lines[i].find('\n') == std::string_view::npos, "an answer line holds no line feed");
    }
    ref::check(joined == text, "the answer lines make up the answer");
    ref::check(lines.size() == ref::lines(text).size(), "one answer line more than line feeds");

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
