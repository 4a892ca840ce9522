#include "double/started.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace double_ps {

std::string howStarted() {
    std::string text;
    long tableSize = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigIgn:\t")) {
            // The C library's own signals (32 up to SIGRTMIN) are left out:
            // its sigaction refuses them, so no program sets them back to
            // their default, and whether they arrive ignored is up to the
            // C library of every program before this one (glibc's
            // posix_spawn, by which GNU make starts its recipes, leaves
            // them so).
            unsigned long long ignored = std::strtoull(line.c_str() + 8, nullptr, 16);
            for (int sig = 32; sig < SIGRTMIN; ++sig) ignored &= ~(1ULL << (sig - 1));
            char shown[40];
            std::snprintf(shown, sizeof shown, "SigIgn:\t%016llx", ignored);
            line = shown;
        }
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) text += line + "\n";
        if (line.starts_with("FDSize:")) tableSize = std::strtol(line.c_str() + 7, nullptr, 10);
    }
    status.close();
    // Every open descriptor has its place in the process's descriptor
    // table, whose size the status tells, whatever the limits say: a parent
    // may lower the hard RLIMIT_NOFILE below descriptors it holds. Each
    // number below that size is looked at (1 Mi of them where the status
    // does not tell); a closed one polls as POLLNVAL. poll takes no more at
    // once than the soft limit, raised to the hard one first.
    const long ceiling = tableSize > 0 ? tableSize : 1L << 20;
    rlimit limits{};
    ::getrlimit(RLIMIT_NOFILE, &limits);
    limits.rlim_cur = limits.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limits);
    constexpr std::size_t kBatch = 1024;
    const std::size_t most = limits.rlim_cur < kBatch ? static_cast<std::size_t>(limits.rlim_cur) : kBatch;
    pollfd batch[kBatch];
    std::string open;
    for (long first = 0; first < ceiling;) {
        const std::size_t count = std::min(most, static_cast<std::size_t>(ceiling - first));
        if (count == 0) return text + "Fds:\tno poll under a limit of 0\n";
        for (std::size_t i = 0; i < count; ++i) batch[i] = {static_cast<int>(first + static_cast<long>(i)), 0, 0};
        if (::poll(batch, count, 0) < 0) return text + "Fds:\tpoll failed\n";
        for (std::size_t i = 0; i < count; ++i)
            if (!(batch[i].revents & POLLNVAL)) {
                if (!open.empty()) open += ' ';
                open += std::to_string(batch[i].fd);
            }
        first += static_cast<long>(count);
    }
    return text + "Fds:\t" + open + "\n";
}

void crash() {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    std::abort();
}

}  // namespace double_ps
