// What an emulator that runs this program (qemu-user, for another
// architecture's build) does differently from a kernel that runs it
// itself, found by doing the same system calls, never from the
// architecture: each check returns why a test that rests on that behaviour
// cannot run here, or "" where it can. A test skips itself with the reason,
// and runs wherever the program runs natively.
#pragma once

#include <string>

namespace testing_support {

// A limit on the address space binds the process (RLIMIT_AS): qemu-user
// takes a guest's limit and lets it map beyond it all the same.
std::string addressSpaceLimitIgnored();

// A process has no thread it did not start: qemu-user keeps one of its own
// in every process, so a process limit (RLIMIT_NPROC) of 1 stops a program
// before its main, and a limit counts one thread more than the test means.
std::string processHasAThreadOfItsOwn();

// A program started with a signal ignored shows it in the "SigIgn:" line
// of its /proc status: qemu-user installs handlers of its own for the fatal
// signals, so the kernel shows them handled while the program's sigaction
// still says ignored. `child` is a program that prints its status lines
// (tests/child_posix.cpp).
std::string ignoredSignalsHidden(const char* child);

}  // namespace testing_support
