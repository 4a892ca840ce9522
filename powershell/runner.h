// Runs one Windows PowerShell command as a child process and hands back
// everything it wrote to its standard output.
#pragma once

#include <string>
#include <string_view>

namespace ps {

struct CommandOutput {
    std::string text;   // the child's whole standard output, unchanged
    std::string error;  // empty on success
};

// Starts `powershell -command <cmd>`, found in the absolute directories of
// PATH, with an empty standard input. Standard error is collected apart and
// dropped. A failed start, a non-zero exit status, death by a signal or a
// failed read give the empty text and an error. A start refused for the
// moment (for want of a free process or descriptor, on Windows of memory
// too) is first tried again a little later; the retries of all calls from
// one thread share one short budget (transient_retry.h holds it, with its
// reason).
CommandOutput PSCommandOutputNoSplit(std::string_view cmd);

// Readies the process for starting children, whatever state its parent
// left it in. Call once, before any other thread starts and after the
// process has set any signal handler of its own. Each child keeps the
// signal dispositions the process inherited (a signal its parent left
// ignored stays ignored), but starts with SIGPIPE, SIGCHLD, SIGXFSZ and any
// signal the process handles at their default, with an empty signal mask
// and with no descriptor beyond its three standard streams. On Windows,
// Ctrl+C, Ctrl+Break and closing the console first wait for the starts
// under way, and no start begins after them; then the console control
// handler installed before this call ends the process (console::prepare's).
// Neither the process nor its children show the system's error boxes. The
// children still running when the process ends, however it ends, end with
// it: on POSIX by the kernel, on Windows through a job of the process's own,
// where the system lets them join one.
void prepare();

// For the end of the process, just before it ends: leaves no child
// half-started. The children themselves are not waited for. On Windows it
// waits for the starts under way, and from then on no new one begins:
// CreateProcessW lets a child's first thread run only at its very end, and
// a process that ends in between leaves the child suspended for ever. On
// POSIX there is nothing to wait for, and it returns at once: each child,
// from before its exec on, is ended by the kernel as the thread that
// started it ends, and so as the process ends, however it ends.
void stopStarting();

}  // namespace ps
