/*
 * Builds each answer by appending to one string that begins with a CR LF, the blank first line.
 * Column widths are measured in bytes over the input before any padding. Values are copied
 * unchanged, so one holding a line break would split its row; oneLine makes such text fit
 * beforehand.
 */
#include "standin/layouts.h"

#include <algorithm>

#include "standin/values.h"

namespace standin {

namespace {

constexpr std::string_view kEnd = "\r\n";

std::string padLeft(std::string_view text, std::size_t width) {
    // Sizes are unsigned, so the comparison has to come before the subtraction. "8" at width 13
    // gets 12 blanks; a text wider than the column stays whole.
    std::string padded(width > text.size() ? width - text.size() : 0, ' ');
    padded += text;
    return padded;
}

}  // namespace

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed, and
        // be blanked as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = ' ';
    }
    return std::string(trimAscii(line));
}

std::string tableAnswer(std::string_view heading, const std::vector<std::string>& values, Align align) {
    if (values.empty()) return {};
    std::size_t width = heading.size();
    if (align == Align::Right)
        for (const std::string& value : values) width = std::max(width, value.size());
    const std::string dashes(heading.size(), '-');

    std::string answer(kEnd);
    answer += align == Align::Right ? padLeft(heading, width) : std::string(heading);
    answer += kEnd;
    answer += align == Align::Right ? padLeft(dashes, width) : dashes;
    answer += kEnd;
    for (const std::string& value : values) {
        answer += align == Align::Right ? padLeft(value, width) : value;
        answer += kEnd;
    }
    answer += kEnd;
    answer += kEnd;
    return answer;
}

std::string listAnswer(const std::vector<std::vector<Property>>& objects) {
    if (objects.empty()) return {};
    std::string answer(kEnd);
    for (const std::vector<Property>& object : objects) {
        std::size_t width = 0;
        for (const Property& property : object) width = std::max(width, property.name.size());
        for (const Property& property : object) {
            answer += property.name;
            answer.append(width - property.name.size(), ' ');
            answer += " : ";
            answer += property.value;
            answer += kEnd;
        }
        answer += kEnd;
    }
    answer += kEnd;
    return answer;
}

}  // namespace standin
