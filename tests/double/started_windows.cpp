#include "double/started.h"

#include <cstdio>

#include <windows.h>

namespace double_ps {

std::string howStarted() {
    char line[64];
    std::snprintf(line, sizeof line, "ErrorMode:\t0x%x\n", ::GetErrorMode());
    return line;
}

// An access violation that nothing handles: the system's own handling of
// a crash follows, as for a PowerShell that crashes.
void crash() {
    ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    ::ExitProcess(3);
}

}  // namespace double_ps
