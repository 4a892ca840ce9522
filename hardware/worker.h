// What every report worker shares: its line, or its label alone.
#pragma once

#include <string_view>

#include "console/console.h"

namespace hw {

// Prints the line that `work` makes. Where making it fails (memory ran
// out, most likely) the worker prints `labelLine` ("CPU:\n" and the like)
// instead, which needs no memory of its own; no exception leaves a worker,
// so none can end the process.
template <typename MakeLine>
void printLine(std::string_view labelLine, MakeLine makeLine) noexcept {
    // NOLINTBEGIN(bugprone-empty-catch): a line that fails gives way to its label, a label to nothing
    try {
        console::writeLine(makeLine());
        return;
    } catch (...) {
    }
    try {
        console::writeLine(labelLine);
    } catch (...) {
    }
    // NOLINTEND(bugprone-empty-catch)
}

}  // namespace hw
