// Windows PowerShell's text layouts, as it writes them to a pipe: tables
// for `select`, property lists for WMI objects and `format-list`. Every
// line ends in CR LF. Pure: values in, answer text out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin {

enum class Align { Left, Right };

// A one-column table: a blank line, the heading, a line of dashes as long
// as the heading, one line per value, two blank lines. Right-aligned
// columns (numbers) pad the heading, dashes and values on the left to the
// widest of them; left-aligned ones (text) need no padding. The first value
// is thus always on the answer's fourth line. No values, no answer.
std::string tableAnswer(std::string_view heading, const std::vector<std::string>& values, Align align);

struct Property {
    std::string name;
    std::string value;
};

// Objects in the list layout: a blank line, then each object's properties
// as "<name padded to the object's longest name> : <value>", one per line,
// a blank line after each object, and one more at the end. No objects, no
// answer.
std::string listAnswer(const std::vector<std::vector<Property>>& objects);

// `text` fit for one answer line: control characters become blanks, and
// blanks at either end go.
std::string oneLine(std::string_view text);

}  // namespace standin
