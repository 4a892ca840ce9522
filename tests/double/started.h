// How the test double was started, for a test that checks what the tool
// hands its children, and a crash on demand. One file per platform.
#pragma once

#include <string>

namespace double_ps {

// "<name>:\t<value>" lines: on POSIX the "SigBlk:" and "SigIgn:" lines of
// the process's status and "Fds:" with the descriptors it holds open; on
// Windows "ErrorMode:" with the process's error mode.
std::string howStarted();

// Ends the process as a program that crashes does.
[[noreturn]] void crash();

}  // namespace double_ps
