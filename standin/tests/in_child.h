// Reads made in a child process whose system calls a test has changed
// for good (a seccomp filter, another user), so that the test process
// keeps its own.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace standin::testing {

// What `run()` returns in a child of this process, or "skip: <why>" where
// it cannot be run there: `run` may return such a text itself.
template <typename Run>
std::string inChild(Run run) {
    int ends[2];
    if (::pipe(ends) != 0) return std::string("skip: no pipe (") + std::strerror(errno) + ")";
    const pid_t child = ::fork();
    if (child < 0) return std::string("skip: no child (") + std::strerror(errno) + ")";
    if (child == 0) {
        ::close(ends[0]);
        const std::string text = run();
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + at, text.size() - at);
            if (n <= 0) ::_exit(1);
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + text;
    return text;
}

// Refuses readlink and readlinkat with EACCES, as a security module
// refuses the read of a link, to this process and every process it starts
// from now on (a seccomp filter): empty, or why the filter could not be
// set (an emulator may take none).
inline std::string refuseLinkReads() {
    std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    const std::vector<unsigned> calls = {
#ifdef __NR_readlink
        __NR_readlink,
#endif
        __NR_readlinkat};
    for (const unsigned call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        return std::string("no seccomp filter (") + std::strerror(errno) + ")";
    return {};
}

}  // namespace standin::testing
