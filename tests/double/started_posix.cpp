#include "double/started.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace double_ps {

std::string howStarted() {
    std::string text;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) text += line + "\n";
    status.close();
    // A closed descriptor polls as POLLNVAL. Descriptors stay open above a
    // soft limit lowered after they were opened: the numbers are looked at
    // up to the hard limit (capped, as the tool caps its own closing), with
    // the soft one raised to it, as poll takes no more at once than that.
    std::string open;
    rlimit limits{};
    ::getrlimit(RLIMIT_NOFILE, &limits);
    constexpr rlim_t kMost = rlim_t{1} << 20;
    const rlim_t limit = limits.rlim_max == RLIM_INFINITY || limits.rlim_max > kMost ? kMost : limits.rlim_max;
    limits.rlim_cur = limit;
    ::setrlimit(RLIMIT_NOFILE, &limits);
    // Unsigned, so that the count of each batch is never taken for negative.
    pollfd batch[1024];
    for (rlim_t first = 0; first < limit; first += 1024) {
        const nfds_t count = limit - first < 1024 ? static_cast<nfds_t>(limit - first) : 1024;
        for (nfds_t i = 0; i < count; ++i) batch[i] = {static_cast<int>(first + i), 0, 0};
        if (::poll(batch, count, 0) < 0) return text + "Fds:\tpoll failed\n";
        for (nfds_t i = 0; i < count; ++i)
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
