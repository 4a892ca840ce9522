// The console: standard output shared by the workers, and the wait for the
// user's Enter on standard input.
#pragma once

#include <string_view>

namespace console {

// Makes a closed or broken standard output harmless to the process. On
// Windows, Ctrl+C, Ctrl+Break and closing the console then end the process
// as endProcess does, with the status STATUS_CONTROL_C_EXIT. `end` is the
// tool's end for a line that cannot be written (writeLine): called on that
// line's thread, it must end the process by endProcess; without one,
// endProcess is called directly. Call once, before any other thread starts
// and before ps::prepare.
void prepare(void (*end)() = nullptr);

// Writes `line` (which ends in "\n") to standard output whole, under one
// lock, so that lines of different threads never interleave; a standard
// output its parent made non-blocking is waited for. A reader that has gone
// (a pipe closed at its other end) drops the line quietly: there is nobody
// left to tell. Any other failure (a full disk, a file size limit) ends the
// tool at once, with a line on standard error that says why, as other tools
// say it ("hwglance: write error: No space left on device"): no line after
// it could be written either, and a report that cannot be shown has no
// Enter to wait for. No other line begins then.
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

// Ends the process, whatever other threads do, with status 1 where a line
// could not be written (for any reason but a reader that has gone), 0
// otherwise. A line being written is finished first (for a second at most,
// should its reader have stopped reading), and no other line starts. A
// console whose mode the wait changed gets its mode back.
[[noreturn]] void endProcess();

}  // namespace console
