// The console: standard output shared by the workers, and the wait for the
// user's Enter on standard input.
#pragma once

#include <string_view>

namespace console {

// Makes a closed or broken standard output harmless to the process. Call
// once, before any other thread starts.
void prepare();

// Writes `line` (which ends in "\n") to standard output in one locked write,
// so that lines of different threads never interleave. Errors are ignored.
void writeLine(std::string_view line);

// Reads standard input up to the end of one wait, as the rules in
// input_rules.h say, one byte at a time, leaving the rest unread.
void waitForEnter();

// Ends the process at once with status 0, whatever other threads do.
[[noreturn]] void endProcess();

}  // namespace console
