// A child for the runner tests that shows how it was started: it copies
// its standard input to standard output, prints the "SigIgn:" and "SigBlk:"
// lines of its own status, then becomes `ls -l /proc/self/fd/`, which lists
// the descriptors it was given. Not a shell script: the shell clears its
// signal mask as it starts, and perl ignores SIGFPE.

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main() {
    char buffer[4096];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout) != static_cast<std::size_t>(n)) return 1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, "SigIgn:", 7) == 0 || std::strncmp(line, "SigBlk:", 7) == 0) std::fputs(line, stdout);
        std::fclose(status);
    }
    std::fflush(stdout);
    ::execl("/bin/ls", "ls", "-l", "/proc/self/fd/", static_cast<char*>(nullptr));
    return 127;
}
