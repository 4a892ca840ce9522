#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "console/console.h"
#include "console/input_rules.h"

namespace console {

namespace {

std::mutex& outputLock() {
    static std::mutex lock;  // never destroyed before the process ends
    return lock;
}

}  // namespace

void prepare() {
    // Standard input, output and error closed at start would let the first
    // pipe or file opened take their numbers; give them /dev/null instead.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int null = ::open("/dev/null", O_RDWR);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
    // A closed reader of standard output must not kill the tool; children
    // get the default disposition back from the runner.
    std::signal(SIGPIPE, SIG_IGN);
}

void writeLine(std::string_view line) {
    std::lock_guard<std::mutex> hold(outputLock());
    while (!line.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        line.remove_prefix(static_cast<std::size_t>(n));
    }
}

void waitForEnter() {
    readTwice([]() -> int {
        unsigned char byte = 0;
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, &byte, 1);
            if (n == 1) return byte;
            if (n < 0 && errno == EINTR) continue;
            return -1;
        }
    });
}

void endProcess() {
    // Nothing is buffered (every line went out in its own write), so the
    // process can end without running exit handlers or static destructors
    // while the workers may still be running.
    std::_Exit(0);
}

}  // namespace console
