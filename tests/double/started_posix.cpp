#include "double/started.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace double_ps {

std::string howStarted() {
    std::string text;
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
    }
    status.close();
    // A closed descriptor polls as POLLNVAL. Descriptors stay open above a
    // soft limit lowered after they were opened: the numbers are looked at
    // up to the hard limit (capped, as the tool caps its own closing), with
    // the soft one raised to it, as poll takes no more at once than that.
    std::string open;
    rlimit limits{};
    ::getrlimit(RLIMIT_NOFILE, &limits);
    constexpr rlim_t kMost = rlim_t{1} << 20;
    const long limit = static_cast<long>(limits.rlim_max == RLIM_INFINITY || limits.rlim_max > kMost ? kMost : limits.rlim_max);
    limits.rlim_cur = static_cast<rlim_t>(limit);
    ::setrlimit(RLIMIT_NOFILE, &limits);
    pollfd batch[1024];
    for (long first = 0; first < limit; first += 1024) {
        const int count = static_cast<int>(limit - first < 1024 ? limit - first : 1024);
        for (int i = 0; i < count; ++i) batch[i] = {static_cast<int>(first + i), 0, 0};
        if (::poll(batch, static_cast<nfds_t>(count), 0) < 0) return text + "Fds:\tpoll failed\n";
        for (int i = 0; i < count; ++i)
            if (!(batch[i].revents & POLLNVAL)) {
                if (!open.empty()) open += ' ';
                open += std::to_string(first + i);
            }
    }
    return text + "Fds:\t" + open + "\n";
}

void crash() {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    std::abort();
}

}  // namespace double_ps
