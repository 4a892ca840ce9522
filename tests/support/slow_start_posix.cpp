/*
 * Makes closing inherited descriptors slow by raising the descriptor limit and having chosen
 * system calls fail with ENOSYS. The seccomp filter lasts for the life of the calling thread and
 * passes to children, through exec too.
 */
#include "support/slow_start_posix.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

namespace testing_support {

std::string refuseSystemCalls(const std::vector<unsigned>& calls) {
    std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (unsigned call : calls) {
        // A match falls through to the ENOSYS return; otherwise the jump skips that one
        // instruction, to the next comparison or the final allow.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // An unprivileged process may install a filter only after setting no-new-privileges.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        return std::string("no seccomp filter (") + std::strerror(errno) + ")";
    return "";
}

void raiseDescriptorLimit() {
    rlimit many{};
    ::getrlimit(RLIMIT_NOFILE, &many);
    // Raising the hard limit needs privilege; if refused, the soft limit rises to the existing
    // hard one.
    many.rlim_cur = many.rlim_max = std::max<rlim_t>(many.rlim_max, rlim_t{1} << 20);
    if (::setrlimit(RLIMIT_NOFILE, &many) != 0) {
        ::getrlimit(RLIMIT_NOFILE, &many);
        many.rlim_cur = many.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &many);
    }
}

std::string slowChildStarts() {
    raiseDescriptorLimit();
    return refuseSystemCalls({unsigned{__NR_close_range}, unsigned{__NR_getdents64}});
}

}  // namespace testing_support
