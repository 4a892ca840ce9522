// Seccomp filters that make the kernel refuse system calls to a test's
// process and everything it starts, as a sandbox or a container runtime
// would.
#pragma once

#include <string>
#include <vector>

#include <linux/filter.h>

namespace testing_support {

// A filter's program, made whole before it is installed, so that a forked
// child can install it without allocating.
class SeccompFilter {
public:
    // The system calls `calls` fail with `error`.
    static SeccompFilter refusing(const std::vector<unsigned>& calls, int error);
    // clone fails with EPERM for a child that shares the caller's memory
    // without being one of its threads or a vfork child (CLONE_VM without
    // CLONE_THREAD or CLONE_VFORK), and clone3, whose flags no filter can
    // read, with ENOSYS, as container runtimes refuse it: the C library then
    // starts its threads with clone.
    static SeccompFilter refusingChildrenInTheCallersMemory();

    // Installs it for this thread and everything it starts from now on,
    // with only async-signal-safe calls: nullptr, or the call that failed
    // (errno tells why).
    const char* install() const;

private:
    std::vector<sock_filter> program_;
};

// `calls` refused with ENOSYS to this thread and every process it starts
// from now on: empty, or why the filter could not be set.
std::string refuseSystemCalls(const std::vector<unsigned>& calls);

// Empty where this process can install a seccomp filter (tried in a forked
// child), or why not: qemu-user refuses them, for instance.
std::string seccompFiltersRefused();

}  // namespace testing_support
