// The console: standard output shared by the workers, and the wait for the
// user's Enter on standard input.
#pragma once

#include <string_view>

namespace console {

// Makes a closed or broken standard output harmless to the process. On
// Windows, Ctrl+C, Ctrl+Break and closing the console then end the process
// as endProcess does, with the status STATUS_CONTROL_C_EXIT. Call once,
// before any other thread starts and before ps::prepare.
void prepare();

// Writes `line` (which ends in "\n") to standard output whole, under one
// lock, so that lines of different threads never interleave; a standard
// output its parent made non-blocking is waited for. Errors (a closed or
// broken output) drop the line quietly.
void writeLine(std::string_view line);

// Reads standard input up to the end of one wait, as the rules in
// input_rules.h say, one byte at a time, leaving the rest unread. A
// standard input made non-blocking is waited for: only its real end or a
// real error ends the wait early. On a terminal or a console the rest of
// the line that ended the wait is taken too, as far as it has arrived, so
// that the next program to read it gets none of it. A Windows console is
// read with line input, echo and processed input, whatever mode its parent
// left it in; where the console refuses that mode, a lone carriage return
// ends a line.
void waitForEnter();

// Ends the process with status 0, whatever other threads do. A line being
// written is finished first (for a second at most, should its reader have
// stopped reading), and no other line starts. A console whose mode the wait
// changed gets its mode back.
[[noreturn]] void endProcess();

}  // namespace console
