// A child for the runner tests that shows how it was started. Run as
// `powershell -command <text>`: with the text "sleep <ms>" it first waits
// that long. It copies its standard input to standard output, then prints
// the "SigIgn:" and "SigBlk:" lines of its own status and a line
// "Fds:\t<n> <n> ..." of the descriptors it holds open. Not a shell script:
// the shell clears its signal mask as it starts, and perl ignores SIGFPE.
// It tells them as the test double does (double/started.h).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "double/started.h"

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
    std::fputs(double_ps::howStarted().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
