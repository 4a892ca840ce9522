/*
 * Probes whether the system running the tests, possibly an emulator, behaves as Linux does in
 * three respects: address space limits, thread counts and ignored signals. Each probe returns an
 * empty string when the behaviour is as expected, and otherwise a sentence saying what differs or
 * could not be tried. The trials happen in forked children, so the test process keeps its own
 * limits and signal settings.
 */
#include "support/emulation_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

// The exit status of `check`, run in a forked child, which may change
// what it likes there; -1 where the child does not end by itself.
template <typename Check>
int inChild(Check check) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    if (pid == 0) ::_exit(check());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string addressSpaceLimitIgnored() {
    const int status = inChild([] {
        const rlimit tight{64u << 20, 64u << 20};
        if (::setrlimit(RLIMIT_AS, &tight) != 0) return 2;
        // PROT_NONE reserves addresses without needing memory, yet counts against RLIMIT_AS, so 1
        // GiB under a 64 MiB limit has to fail.
        void* const block = ::mmap(nullptr, 1u << 30, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? 0 : 1;
    });
    if (status == 0) return "";
    if (status == 1) return "the emulator ignores a limit on the address space (RLIMIT_AS): 1 GiB mapped under 64 MiB";
    return "a limit on the address space (RLIMIT_AS) could not be tried";
}

std::string processHasAThreadOfItsOwn() {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // A sanitizer's runtime starts a thread of its own in a forked child too
    // (ThreadSanitizer's background thread), which these tests leave room
    // for; no emulator runs a sanitized build here.
    return "";
#endif
    // A forked child holds the forking thread alone.
    const int status = inChild([] {
        std::ifstream self("/proc/self/status");
        // The label is 8 characters long, and atoi skips the tab after it.
        for (std::string line; std::getline(self, line);)
            if (line.starts_with("Threads:")) return std::atoi(line.c_str() + 8) == 1 ? 0 : 1;
        return 2;
    });
    if (status == 0) return "";
    if (status == 1)
        return "the emulator keeps a thread of its own in every process: a process limit (RLIMIT_NPROC) "
               "stops a program before its main";
    return "a process's threads could not be counted (/proc/self/status)";
}

// An ignored signal stays ignored across exec, so `child` should list SIGHUP in the status it
// prints.
std::string ignoredSignalsHidden(const char* child) {
    int out[2];
    // Both ends close at exec; the copy that dup2 puts on descriptor 1 lacks the flag and stays
    // open for the child's output.
    if (::pipe2(out, O_CLOEXEC) != 0) return "no pipe to read the child's status";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return "no child to read the status of";
    }
    if (pid == 0) {
        ::signal(SIGHUP, SIG_IGN);
        const int none = ::open("/dev/null", O_RDONLY);
        if (none < 0 || ::dup2(none, 0) < 0 || ::dup2(out[1], 1) < 0) ::_exit(126);
        ::execl(child, "powershell", "-command", "status", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string shown;
    char buffer[512];
    // A read of 0 means that no write end is left open, which is why the parent closes its own
    // first.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;)
        if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    ::close(out[0]);
    // The exit status is not looked at: a child that failed to start shows up below as a missing
    // SigIgn line.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    const std::size_t at = shown.find("SigIgn:\t");
    if (at == std::string::npos) return std::string("the child ") + child + " showed no SigIgn line";
    const unsigned long long ignored = std::strtoull(shown.c_str() + at + 8, nullptr, 16);
    // The mask is hexadecimal, with signal n at bit n - 1; SIGHUP is 1, so its bit is the lowest.
    if (ignored & (1ULL << (SIGHUP - 1))) return "";
    return "the emulator's own signal handlers hide the signals a program was started with ignored "
           "from its /proc status (SigIgn), while its sigaction says ignored";
}

}  // namespace testing_support
