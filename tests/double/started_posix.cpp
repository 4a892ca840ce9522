#include "double/started.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <poll.h>
#include <unistd.h>

namespace double_ps {

std::string howStarted() {
    std::string text;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) text += line + "\n";
    status.close();
    // A closed descriptor polls as POLLNVAL.
    std::string open;
    const long limit = ::sysconf(_SC_OPEN_MAX);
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
