/*
 * Builds small BPF programs that the kernel runs on each system call, and installs them on the
 * caller. The two factories fill program_, and install() hands it to the kernel, naming the step
 * that failed and leaving the reason in errno. An installed filter cannot be taken off again, so
 * seccompFiltersRefused() tries one in a forked child.
 */
#include "support/seccomp_posix.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr sock_filter kLoadCallNumber = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
constexpr sock_filter kAllow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);

// The call is not run: its caller gets this error in errno, carried in the low 16 bits of the
// verdict.
constexpr sock_filter failWith(int error) {
    return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA));
}

// Where clone's flags are among its arguments (s390 has the stack first),
// and the word of that 64-bit argument that holds them.
constexpr unsigned kCloneFlags =
#if defined(__s390__) || defined(__s390x__)
    offsetof(seccomp_data, args[1])
#else
    offsetof(seccomp_data, args[0])
#endif
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    + 4
#endif
    ;

}  // namespace

SeccompFilter SeccompFilter::refusing(const std::vector<unsigned>& calls, int error) {
    SeccompFilter filter;
    filter.program_.push_back(kLoadCallNumber);
    for (unsigned call : calls) {
        // A match falls through to the failure, anything else skips it: two calls make load, test,
        // fail, test, fail, allow.
        filter.program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
        filter.program_.push_back(failWith(error));
    }
    filter.program_.push_back(kAllow);
    return filter;
}

// clone3 keeps its flags in a struct a filter cannot read, so it fails with ENOSYS, as on an older
// kernel, and callers can fall back to clone. There only CLONE_VM without CLONE_THREAD or
// CLONE_VFORK is refused: fork, threads and vfork pass.
SeccompFilter SeccompFilter::refusingChildrenInTheCallersMemory() {
    SeccompFilter filter;
    filter.program_ = {
        kLoadCallNumber,
#ifdef __NR_clone3
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        failWith(ENOSYS),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
        kAllow,
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kCloneFlags),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, CLONE_VM | CLONE_THREAD | CLONE_VFORK),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, CLONE_VM, 0, 1),
        failWith(EPERM),
        kAllow,
    };
    return filter;
}

const char* SeccompFilter::install() const {
    const sock_fprog program{static_cast<unsigned short>(program_.size()), const_cast<sock_filter*>(program_.data())};
    // Must come first: without it the kernel refuses a filter from an unprivileged process.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return "prctl(PR_SET_NO_NEW_PRIVS)";
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return "prctl(PR_SET_SECCOMP)";
    return nullptr;
}

std::string refuseSystemCalls(const std::vector<unsigned>& calls) {
    if (const char* failed = SeccompFilter::refusing(calls, ENOSYS).install())
        return std::string("no seccomp filter (") + failed + ": " + std::strerror(errno) + ")";
    return "";
}

std::string seccompFiltersRefused() {
    const SeccompFilter allowAll = SeccompFilter::refusing({}, ENOSYS);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return "no pipe to try a seccomp filter";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const char* failed = allowAll.install();
        // Saved before the writes below can change errno.
        const int code = errno;
        if (failed != nullptr) {
            (void)!::write(ends[1], failed, std::strlen(failed));
            (void)!::write(ends[1], ": ", 2);
            const char* why = std::strerror(code);
            (void)!::write(ends[1], why, std::strlen(why));
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    // With the parent's write end closed, read returns 0 once the child has exited.
    std::string why;
    char buffer[256];
    for (ssize_t n; pid > 0 && (n = ::read(ends[0], buffer, sizeof buffer)) != 0;)
        if (n > 0) why.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    ::close(ends[0]);
    if (pid < 0) return "no child to try a seccomp filter in";
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return why.empty() ? why : "no seccomp filter here (" + why + ")";
}

}  // namespace testing_support
