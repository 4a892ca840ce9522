// A child for the runner tests that shows how it was started. Run as
// `powershell -command <text>`: with the text "sleep <ms>" it first waits
// that long. It copies its standard input to standard output, then prints
// the "SigIgn:" and "SigBlk:" lines of its own status and a line
// "Fds:\t<n> <n> ..." of the descriptors it holds open. Not a shell script:
// the shell clears its signal mask as it starts, and perl ignores SIGFPE.
// The descriptors are found with poll, not by reading /proc/self/fd, so
// that it works where a test has refused the system calls that listing uses.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[2], "sleep ", 6) == 0) {
        const long ms = std::strtol(argv[2] + 6, nullptr, 10);
        timespec pause{ms / 1000, (ms % 1000) * 1000000};
        while (::nanosleep(&pause, &pause) != 0) {
        }
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout) != static_cast<std::size_t>(n)) return 1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, "SigIgn:", 7) == 0 || std::strncmp(line, "SigBlk:", 7) == 0) std::fputs(line, stdout);
        std::fclose(status);
    }
    // A closed descriptor polls as POLLNVAL.
    std::string open;
    const long limit = ::sysconf(_SC_OPEN_MAX);
    pollfd batch[1024];
    for (long first = 0; first < limit; first += 1024) {
        const int count = static_cast<int>(limit - first < 1024 ? limit - first : 1024);
        for (int i = 0; i < count; ++i) batch[i] = {static_cast<int>(first + i), 0, 0};
        if (::poll(batch, static_cast<nfds_t>(count), 0) < 0) return 1;
        for (int i = 0; i < count; ++i)
            if (!(batch[i].revents & POLLNVAL)) open += (open.empty() ? "" : " ") + std::to_string(first + i);
    }
    std::printf("Fds:\t%s\n", open.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
